#include "platform/qt/QtLabel.h"

#include <QFontInfo>
#include <QPaintEvent>
#include <QPainter>
#include <string_view>

namespace ver2 {

namespace {

class LabelWidget : public QWidget {
  public:
    // `oneLine`: the text stays on its first line and ends with an ellipsis where it is longer
    // than the label, instead of wrapping into a cut-off second line.
    LabelWidget(QWidget* parent, QColor back, bool oneLine)
        : QWidget(parent), back_(back), oneLine_(oneLine) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setText(const QString& t) {
        if (t == text_) return;
        text_ = t;
        update();
    }
    void setTextFont(const QFont& f) {
        if (f == font()) return;
        setFont(f);
        update();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), back_);
        if (text_.isEmpty()) return;
        painter.setPen(Qt::black);
        painter.setFont(font());
        if (oneLine_) {
            const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width());
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        } else {
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
        }
    }

  private:
    QColor back_;
    bool oneLine_;
    QString text_;
};

// The message rows: one line each, however long the message.
bool isMessageRow(const ElementDesign& d) {
    return d.name != nullptr && std::string_view(d.name) == "InfoText";
}

LabelWidget& widgetOf(QWidget& w) {
    return static_cast<LabelWidget&>(w);
}

// The design family, else the packaged fallback; which of them is installed is settled when the
// label is first painted, so building the panel does not wait for the font database.
QFont designFont(const QString& family, bool bold, int pixels) {
    QFont f;
    f.setFamilies({family, QStringLiteral("DejaVu Sans")});
    f.setBold(bold);
    f.setPixelSize(pixels);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace

QtLabel::QtLabel(const ElementDesign& d, const TwipsScale& scale, QWidget* parent)
    : ElementOf(d, scale, new LabelWidget(parent, colorOf(d.backColor), isMessageRow(d))),
      backColor(d.backColor),
      caption(d.caption) {
    LabelWidget& w = widgetOf(live());
    w.setTextFont(
        designFont(QString::fromUtf8(d.fontName), d.fontBold, hasFont ? fontPixels() : 12));
    w.setText(QString::fromStdString(caption));
}

QString QtLabel::fontFamily() const {
    return QFontInfo(live().font()).family();
}

const std::string& QtLabel::getCaption() {
    live();
    return caption;
}

void QtLabel::setCaption(const std::string& c) {
    widgetOf(live()).setText(QString::fromStdString(c));
    caption = c;
}

bool QtLabel::getVisible() {
    live();
    return visible;
}

void QtLabel::setVisible(bool v) {
    live().setVisible(v);
    visible = v;
}

void QtLabel::fontChanged() {
    LabelWidget& w = widgetOf(live());
    QFont f = w.font();
    f.setPixelSize(fontPixels());
    w.setTextFont(f);
}

}  // namespace ver2
