// SPDX-License-Identifier: Apache-2.0
// A touch operator screen with the diagnostics panel above a row of large buttons: the cabinet's
// status the panel shows for item 1, and a refresh at once. The panel refreshes every second
// from a Timer; its reports go to the line under the buttons instead of a modal box. The
// message list is moved by dragging or flicking it with a finger.
import QtQuick
import QtQuick.Window
import Ver2

Window {
    id: screen
    // The base of the pictures and the parameter file, with its trailing separator.
    property string base: "/usr/share/ver2/"
    property int cabinet: 1

    width: panel.implicitWidth
    height: panel.implicitHeight + buttons.height + log.height + 24
    visible: true
    color: "#202a36"
    title: "Ver2 operator screen"

    Ver2Panel {
        id: panel
        objectName: "panel"
        modalReports: false
        verzeichnis: screen.base
        bildInit: true
        bildShow: true
        temp: screen.cabinet
        onReported: text => {
            log.text = text
            console.warn("report: " + text)
        }
        Component.onCompleted: datenLesen()
    }

    Timer {
        interval: 1000
        running: true
        repeat: true
        onTriggered: panel.datenLesen()
    }

    Row {
        id: buttons
        anchors.top: panel.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        Repeater {
            model: [{label: "Cabinet OK", status: 1}, {label: "Cabinet warning", status: 2},
                    {label: "Cabinet fault", status: 3}, {label: "Refresh", status: 0}]
            delegate: Rectangle {
                required property var modelData
                width: Math.min(220, (screen.width - 80) / 4)
                height: 72
                radius: 8
                color: tap.pressed ? "#34608e" : (modelData.status === screen.cabinet
                                                  ? "#1c9288" : "#cdd4da")
                Text {
                    anchors.centerIn: parent
                    text: parent.modelData.label
                    font.pixelSize: 22
                    font.bold: true
                }
                TapHandler {
                    id: tap
                    onTapped: {
                        if (parent.modelData.status !== 0)
                            screen.cabinet = parent.modelData.status
                        panel.datenLesen()
                    }
                }
            }
        }
    }

    Text {
        id: log
        objectName: "log"
        anchors.top: buttons.bottom
        anchors.left: parent.left
        anchors.margins: 8
        height: 24
        color: "#e0e6ec"
        font.pixelSize: 14
    }
}
