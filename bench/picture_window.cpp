// SPDX-License-Identifier: Apache-2.0
// The reference for the window rows of ver2-bench: the smallest Qt Widgets program that shows
// one picture in a window. ver2-bench-picture PICTURE
#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    QLabel label;
    label.setPixmap(QPixmap(QString::fromLocal8Bit(argv[1])));
    label.show();
    return QApplication::exec();
}
