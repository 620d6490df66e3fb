// Draws Kaleidra's icon into a hicolor tree at the sizes desktops ask for:
// render-icons FOLDER writes FOLDER/NxN/apps/kaleidra.png. Run at build time.
#include "app/AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render-icons FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString dir = folder + QStringLiteral("/%1x%1/apps").arg(side);
        if (!QDir().mkpath(dir) ||
            !kaleidra::appIcon(side).save(dir + QStringLiteral("/kaleidra.png"))) {
            std::fprintf(stderr, "render-icons: cannot write into %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
