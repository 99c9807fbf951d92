// SPDX-License-Identifier: Apache-2.0
// The reference for the window rows of ver2-bench: the smallest Qt Widgets program that shows
// one picture in a window, whole: the window is the picture's size, as the panel's window is its
// background's (left to itself, a top-level label takes at most 2/3 of the screen, which would
// show less of the picture and put fewer pixels on the screen). ver2-bench-picture PICTURE
#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    QLabel label;
    const QPixmap picture(QString::fromLocal8Bit(argv[1]));
    label.setPixmap(picture);
    label.resize(picture.size());
    label.show();
    return QApplication::exec();
}
