#include "app/main_icon.h"

#include <QPixmap>

namespace {
#include "app/mainicon.xpm"
}

QIcon MainIcon() { return QIcon(QPixmap(mainicon_xpm)); }
