// SPDX-License-Identifier: Apache-2.0
// The operator's report box: one line of text and a single OK button, in a modal dialog window
// of its own. Enter, Return, Space and Escape close it as the OK button does.
import QtQuick
import QtQuick.Window

Window {
    id: box
    property string text

    title: "Ver2"
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    color: "#f0f0f0"
    width: Math.min(Math.max(360, line.implicitWidth + 48), 720)
    height: line.height + ok.height + 64
    visible: false

    Text {
        id: line
        objectName: "line"
        x: 24
        y: 24
        width: box.width - 48
        text: box.text
        wrapMode: Text.Wrap
        font.pixelSize: 16
    }

    Rectangle {
        id: ok
        objectName: "ok"
        width: 120
        height: 48
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        radius: 4
        color: tap.pressed ? "#a8b4c0" : "#d8dee4"
        border.color: keys.activeFocus ? "#1c9288" : "#404040"
        border.width: 2

        Text {
            anchors.centerIn: parent
            text: "OK"
            font.pixelSize: 18
            font.bold: true
        }
        TapHandler {
            id: tap
            onTapped: box.close()
        }
    }

    Item {
        id: keys
        focus: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                    || event.key === Qt.Key_Space || event.key === Qt.Key_Escape) {
                event.accepted = true
                box.close()
            }
        }
    }
}
