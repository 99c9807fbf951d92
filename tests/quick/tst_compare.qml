// SPDX-License-Identifier: Apache-2.0
// The Quick panel's rendering of the sample files against the widget panel's screenshot of the
// same files (ver2 gui --screenshot, both offscreen on a 1280 x 1024 screen) and against the
// headless panel's dump. Tolerances: a colour channel may differ by 8 (the two scenes blend
// edges their own ways), the charge bar's length by one pixel, and at most 1 % of all pixels
// may differ by more than 48 in some channel (anti-aliased text); the message texts are equal.
import QtQuick
import QtTest
import Ver2
import "Paths.js" as Paths

Item {
    id: root
    width: 1280
    height: 1024

    Ver2Panel {
        id: panel
        modalReports: false
        verzeichnis: Paths.base
        bildInit: true
        bildShow: true
        temp: 1
        Component.onCompleted: datenLesen()
    }
    Image {
        id: widgetShot
        x: 0
        y: 0
        z: -1
        source: "file://" + Paths.widgetShot
    }

    TestCase {
        name: "QuickAgainstWidget"
        when: windowShown

        property var quick
        property var widget

        function readFile(path) {
            let done = false
            const xhr = new XMLHttpRequest()
            xhr.onreadystatechange = () => done = xhr.readyState === XMLHttpRequest.DONE
            xhr.open("GET", "file://" + path)
            xhr.send()
            tryVerify(() => done, 5000, path + " was read")
            return xhr.responseText
        }
        function near(a, b, tolerance) {
            return Math.abs(a.r - b.r) * 255 <= tolerance && Math.abs(a.g - b.g) * 255 <= tolerance
                    && Math.abs(a.b - b.b) * 255 <= tolerance
        }
        function centre(name) {
            const box = findChild(panel, name)
            verify(box, name)
            return box.mapToItem(panel, box.width / 2, box.height / 2)
        }
        // Pixels from x0 on in row y that have the colour of the pixel at x0.
        function runLength(image, x0, y, limit) {
            const c = image.pixel(x0, y)
            let n = 0
            while (x0 + n < limit && near(image.pixel(x0 + n, y), c, 8)) ++n
            return n
        }

        function initTestCase() {
            tryCompare(widgetShot, "status", Image.Ready)
            compare(widgetShot.width, panel.width)
            compare(widgetShot.height, panel.height)
            widgetShot.visible = false
            waitForRendering(panel)
            quick = grabImage(panel)
            panel.visible = false
            widgetShot.visible = true
            waitForRendering(widgetShot)
            widget = grabImage(widgetShot)
            panel.visible = true
            widgetShot.visible = false
        }

        function test_every_box_centre_shows_the_same_colour() {
            for (let i = 1; i <= 7; ++i) {
                const c = centre("DiagPic" + i)
                const q = quick.pixel(c.x, c.y), w = widget.pixel(c.x, c.y)
                verify(near(q, w, 8), "DiagPic" + i + ": quick " + q + ", widget " + w)
            }
            // And the yellow field of the PC temperature (status 2) shows beside its picture.
            const box = findChild(panel, "DiagPic6")
            const corner = box.mapToItem(panel, 2, 2)
            verify(near(quick.pixel(corner.x, corner.y), Qt.rgba(1, 1, 0, 1), 8))
            verify(near(widget.pixel(corner.x, corner.y), Qt.rgba(1, 1, 0, 1), 8))
        }

        function test_the_charge_bar_has_the_same_length() {
            const dump = JSON.parse(readFile(Paths.headlessDump)).dump
            const box = findChild(panel, "DiagPic7")
            const tpp = 15
            const start = box.mapToItem(panel, dump.Balken.X / tpp,
                                        (dump.Balken.Y + dump.Balken.Hoehe / 2) / tpp)
            const limit = box.mapToItem(panel, box.width, 0).x
            const q = runLength(quick, start.x, start.y, limit)
            const w = runLength(widget, start.x, start.y, limit)
            // 80 % of 1050 twips at 15 twips per pixel.
            const expected = Math.round(dump.Balken.Breite * 0.8 / tpp)
            verify(Math.abs(q - expected) <= 1, "quick bar " + q + " px, expected " + expected)
            verify(Math.abs(q - w) <= 1, "quick bar " + q + " px, widget bar " + w + " px")
        }

        function test_the_message_rows_hold_the_headless_panel_texts() {
            const dump = JSON.parse(readFile(Paths.headlessDump)).dump
            for (let k = 1; k <= 8; ++k) {
                const row = findChild(panel, "InfoText" + k)
                compare(row.text, dump.InfoText[k - 1].Caption, "InfoText" + k)
                compare(row.visible, dump.InfoText[k - 1].Visible, "InfoText" + k)
            }
            compare(findChild(panel, "VersionText1").text, dump.VersionText[0].Caption)
        }

        function test_the_whole_panel_differs_only_in_a_few_pixels() {
            let differing = 0
            const step = 2   // every other pixel in both directions
            let counted = 0
            for (let y = 0; y < panel.height; y += step)
                for (let x = 0; x < panel.width; x += step) {
                    ++counted
                    if (!near(quick.pixel(x, y), widget.pixel(x, y), 48)) ++differing
                }
            verify(differing <= counted / 100, differing + " of " + counted + " pixels differ")
        }
    }
}
