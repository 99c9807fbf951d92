// SPDX-License-Identifier: Apache-2.0
// The reference with text for the window rows of ver2-bench: the smallest Qt Widgets program
// that shows one picture, whole, with labels drawn over it as the panel draws its labels (a
// light grey field, bold black text at the top left, the design's family and its fallback).
// ver2-bench-labels PICTURE LABELS, LABELS a labels file (bench/LabelFile.h).
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <vector>

#include "bench/LabelFile.h"

namespace {

struct Label {
    QRect rect;
    QFont font;
    bool oneLine;
    QString text;
};

class Window : public QWidget {
  public:
    Window(const QImage& picture, std::vector<Label> labels)
        : picture_(picture), labels_(std::move(labels)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(picture_.size());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, picture_);
        p.setPen(Qt::black);
        for (const Label& l : labels_) {
            p.fillRect(l.rect, QColor(192, 192, 192));
            p.setFont(l.font);
            if (l.oneLine)
                p.drawText(l.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                           QFontMetrics(l.font).elidedText(l.text, Qt::ElideRight, l.rect.width()));
            else
                p.drawText(l.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l.text);
        }
    }

  private:
    QImage picture_;
    std::vector<Label> labels_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const auto lines = ver2::bench::readLabelFile(QString::fromLocal8Bit(argv[2]));
    if (!lines) return 2;
    std::vector<Label> labels;
    for (const ver2::bench::LabelLine& l : *lines) {
        QFont font;
        font.setFamilies({QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans")});
        font.setBold(true);
        font.setPixelSize(l.pixels);
        font.setStyleStrategy(QFont::PreferAntialias);
        labels.push_back({QRect(l.x, l.y, l.width, l.height), font, l.oneLine, l.text});
    }
    Window window(QImage(QString::fromLocal8Bit(argv[1])), std::move(labels));
    window.show();
    return QApplication::exec();
}
