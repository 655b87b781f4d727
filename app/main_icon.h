#pragma once

#include <QIcon>

// MAINICON: a 32 x 32, 16-colour grey gear wheel (drawn by script/draw_icon.py).
QIcon MainIcon();
