// SPDX-License-Identifier: Apache-2.0
// The QML panel's report box, as an operator meets it: a modal dialog window with the line and
// an OK button; host calls that arrive while it is open are held back and served, in order,
// once the operator has closed it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

QQuickWindow* openReportBox() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->objectName() == QLatin1String("Ver2Report") && w->isVisible())
            return qobject_cast<QQuickWindow*>(w);
    return nullptr;
}

// Presses the box's OK button as the operator would; a box without one is closed, so that a
// failing case cannot hang.
void pressOk(QQuickWindow* box) {
    auto* ok = box->findChild<QQuickItem*>(QStringLiteral("ok"));
    if (ok == nullptr) {
        ADD_FAILURE() << "the report box has no OK button";
        box->close();
        return;
    }
    const QPoint centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint();
    QTest::mouseClick(box, Qt::LeftButton, {}, centre);
}

TEST(QuickReportBox, CallsDuringAnOpenBoxAreHeldBackAndServedAfterOkInTheirOrder) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(VER2_QML_DIR));
    QQmlComponent component(&engine);
    component.setData("import Ver2\nVer2Panel {}", QUrl());
    QQuickWindow window;
    std::unique_ptr<QObject> made(component.create());
    ASSERT_NE(made, nullptr) << component.errorString().toStdString();
    auto* panel = qobject_cast<QQuickItem*>(made.get());
    panel->setParentItem(window.contentItem());
    window.show();

    // The operator reads each box: the first one gets host calls while it is open.
    QStringList shown;
    int tempWhileOpen = -1;
    bool heldCalls = false;
    // On a loaded machine a box can still be open at the next tick after its OK was pressed (or
    // the press came before the box was laid out): it is read once and pressed again.
    QPointer<QQuickWindow> lastRead;
    QTimer operatorHand;
    operatorHand.setInterval(20);
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QQuickWindow* box = openReportBox();
        if (box == nullptr) return;
        if (box == lastRead.data()) {
            pressOk(box);
            return;
        }
        lastRead = box;
        shown << box->property("text").toString();
        if (!heldCalls) {
            heldCalls = true;
            EXPECT_EQ(box->modality(), Qt::ApplicationModal);
            EXPECT_EQ(box->transientParent(), &window);
            panel->setProperty("verzeichnis", QStringLiteral(VER2_SOURCE_DIR "/examples/install/"));
            panel->setProperty("temp", 5);
            QMetaObject::invokeMethod(panel, "datenLesen");
            tempWhileOpen = panel->property("temp").toInt();
        }
        pressOk(box);
    });
    operatorHand.start();

    // BildShow before BildInit looks for "Kastrel\KastrelVer2_.bmp": one report, one box.
    panel->setProperty("bildShow", true);
    operatorHand.stop();

    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.front().startsWith("Number:53 ")) << shown.front().toStdString();
    EXPECT_TRUE(shown.front().endsWith("EFunction:V2 BildShow Let")) << shown.front().toStdString();
    EXPECT_EQ(tempWhileOpen, 0) << "the Temp set while the box was open was held back";
    // Served after the box: the base, the cabinet's status and a refresh, whose reports (no
    // values file yet, no initialisation) came in boxes of their own.
    EXPECT_EQ(panel->property("temp").toInt(), 5);
    EXPECT_EQ(panel->property("verzeichnis").toString(),
              QStringLiteral(VER2_SOURCE_DIR "/examples/install/"));
    ASSERT_GE(shown.size(), 2);
    for (const QString& line : shown.mid(1))
        EXPECT_TRUE(line.contains("EFunction:V2 WerteLesen")) << line.toStdString();
    EXPECT_EQ(openReportBox(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
