// Saves the screen of the current display as a PNG: grab_screen OUT.png [X Y WIDTH HEIGHT]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: grab_screen OUT.png [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  QPixmap shot;
  if (argc == 6) {
    shot = QGuiApplication::primaryScreen()->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                                        std::atoi(argv[5]));
  } else {
    shot = QGuiApplication::primaryScreen()->grabWindow(0);
  }
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "grab_screen: cannot grab the screen into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
