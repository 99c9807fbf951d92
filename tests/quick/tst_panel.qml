// SPDX-License-Identifier: Apache-2.0
// Ver2Panel as a QML host uses it: the properties in the host order and read back, refreshes of
// a changed values file, the scroll bar moved by touch, wheel and keys, reports through the
// signal, and bad input from QML, which gives a warning or the panel's own report, never a
// crash.
import QtQuick
import QtTest
import Ver2
import "Paths.js" as Paths

Item {
    id: root
    width: 1280
    height: 1024

    Component {
        id: quiet
        Ver2Panel { modalReports: false }
    }
    // Named in the reverse of the host order: the panel still gets them in its own.
    Component {
        id: reversed
        Ver2Panel {
            modalReports: false
            bildShow: true
            bildInit: true
            verzeichnis: Paths.base
        }
    }
    Component {
        id: modal
        Ver2Panel { }
    }
    Component {
        id: later
        Timer { interval: 50 }
    }

    TestCase {
        id: t
        name: "Ver2Panel"
        when: windowShown

        // Files are written asynchronously: wait until the write is done.
        function writeValues(text) {
            let done = false
            const xhr = new XMLHttpRequest()
            xhr.onreadystatechange = () => done = xhr.readyState === XMLHttpRequest.DONE
            xhr.open("PUT", "file://" + Paths.valuesFile)
            xhr.send(text)
            tryVerify(() => done, 5000, "the values file was written")
        }
        function values(statuses, messages) {
            let text = "[MB_DIAG_CURRENT]\n"
            const keys = ["IPC_FANS", "IPC_VOLTAGE", "IPC_CMOS_BAT", "IPC_HARDDISK", "IPC_TEMP",
                          "UPS_WORKING", "UPS_STATE_OF_CHARGE"]
            for (let i = 0; i < keys.length; ++i)
                text += keys[i] + "=" + statuses[i] + "\n"
            text += "NO_OF_MESSAGES=" + messages.length + "\n"
            for (let n = 0; n < messages.length; ++n)
                text += "MESSAGE_" + (n + 1) + "=" + messages[n] + "\n"
            return text
        }
        function collect(p) {
            const list = []
            p.reported.connect(text => list.push(text))
            return list
        }
        function initialised(p) {
            p.verzeichnis = Paths.base
            p.bildInit = true
            p.bildShow = true
        }
        function item(p, name) {
            const found = findChild(p, name)
            verify(found, name + " exists")
            return found
        }
        function init() {
            writeValues(values([1, 1, 1, 1, 2, 1, 80],
                               ["3Monitoring started", "4Service interval of the fans reached"]))
        }

        function test_a_new_panel_reads_back_its_design_state() {
            const p = createTemporaryObject(quiet, root)
            compare(p.verzeichnis, "")
            compare(p.bildInit, false)
            compare(p.bildShow, false)
            compare(p.temp, 0)
            compare(item(p, "VersionText1").text, "Version 2.0")
        }

        function test_each_property_reads_back_what_was_set() {
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            p.verzeichnis = Paths.base
            compare(p.verzeichnis, Paths.base)
            p.bildInit = false   // runs the initialisation all the same
            compare(p.bildInit, false)
            compare(item(p, "VersionText1").text, "Version 3.4")
            p.bildShow = true
            compare(p.bildShow, true)
            verify(item(p, "Ver2").hasPicture, "the background picture is shown")
            p.temp = -32768
            compare(p.temp, -32768)
            p.temp = 32767
            compare(p.temp, 32767)
            p.temp = 2.5          // rounded to the nearest, halves to even
            compare(p.temp, 2)
            compare(reports, [])
        }

        function test_properties_named_in_any_order_reach_the_panel_in_the_host_order() {
            const p = createTemporaryObject(reversed, root)
            // BildShow before BildInit would look for "KastrelVer2_.bmp" and report it.
            verify(item(p, "Ver2").hasPicture, "the background picture is shown")
            compare(p.bildInit, true)
            compare(p.bildShow, true)
            compare(p.width, 1280)
            compare(p.height, 765)
        }

        function test_a_refresh_shows_the_values_file_and_follows_its_changes() {
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            initialised(p)
            p.temp = 1
            p.datenLesen()
            compare(item(p, "InfoText1").text, "Service interval of the fans reached")
            compare(item(p, "InfoText2").text, "Monitoring started")
            compare(String(item(p, "DiagPic5").color), "#c0c0c0")     // hard disk: 1
            compare(String(item(p, "DiagPic6").color), "#ffff00")     // PC temperature: 2
            compare(item(p, "BatterieProz").text, "80 %")

            writeValues(values([1, 1, 1, 3, 1, 1, 40], ["1Hard disk failing"]))
            p.temp = 3
            p.datenLesen()
            compare(item(p, "InfoText1").text, "Hard disk failing")
            compare(item(p, "InfoText2").visible, false)
            compare(String(item(p, "DiagPic5").color), "#ff0000")
            compare(String(item(p, "DiagPic6").color), "#c0c0c0")
            compare(String(item(p, "DiagPic1").color), "#ff0000")     // Temp 3
            compare(item(p, "BatterieProz").text, "40 %")
            compare(reports, [])
        }

        function test_a_refresh_that_changes_one_status_updates_only_that_box() {
            const p = createTemporaryObject(quiet, root)
            initialised(p)
            p.temp = 1
            p.datenLesen()
            waitForRendering(p)
            const before = []
            for (let i = 1; i <= 7; ++i) before.push(item(p, "DiagPic" + i).nodeUpdates)
            verify(before[0] > 0, "the boxes were drawn")
            // Only the fans turn red; the messages stay as they were.
            writeValues(values([3, 1, 1, 1, 2, 1, 80],
                               ["3Monitoring started", "4Service interval of the fans reached"]))
            p.datenLesen()
            compare(String(item(p, "DiagPic2").color), "#ff0000")
            waitForRendering(p)
            for (let i = 1; i <= 7; ++i)
                compare(item(p, "DiagPic" + i).nodeUpdates - before[i - 1], i === 2 ? 1 : 0,
                        "DiagPic" + i)
        }

        function test_the_mouse_on_the_scroll_bar_moves_it_by_a_line_and_a_page() {
            const messages = []
            for (let n = 1; n <= 30; ++n) messages.push("3Message number " + n)
            writeValues(values([1, 1, 1, 1, 1, 1, 100], messages))
            const p = createTemporaryObject(quiet, root)
            initialised(p)
            p.datenLesen()
            const bar = item(p, "ScrollBar")
            compare(bar.visible, true)
            mouseClick(bar, bar.width / 2, bar.height - 8)   // the lower arrow
            compare(bar.value, 2)
            mouseClick(bar, bar.width / 2, bar.height - bar.width - 4)   // the groove below
            compare(bar.value, 10)
            mouseClick(bar, bar.width / 2, 8)   // the upper arrow
            compare(bar.value, 9)
            compare(item(p, "InfoText1").text, "Message number 22")
        }

        function test_a_touch_drag_over_the_rows_moves_the_scroll_bar() {
            const messages = []
            for (let n = 1; n <= 20; ++n) messages.push("3Message number " + n)
            writeValues(values([1, 1, 1, 1, 1, 1, 100], messages))
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            initialised(p)
            p.datenLesen()
            const bar = item(p, "ScrollBar")
            compare(bar.value, 1)
            compare(bar.maximum, 13)   // 20 messages, a page of eight
            const first = item(p, "InfoText1"), second = item(p, "InfoText2")
            const fourth = item(p, "InfoText4").text
            const pitch = second.y - first.y
            const x = first.x + 40, y = item(p, "InfoText6").y + 10
            // Pulling the list up by three rows and a bit brings three older messages in.
            const touch = touchEvent(p)
            touch.press(0, p, x, y).commit()
            touch.move(0, p, x, y - pitch).commit()
            touch.move(0, p, x, y - 3.4 * pitch).commit()
            // The finger rests before it lifts, so the release is no flick however slowly a
            // loaded machine delivered the moves.
            wait(150)
            touch.release(0, p, x, y - 3.4 * pitch).commit()
            compare(bar.value, 4)
            compare(first.text, fourth)
            // Dragging far down stops at the top of the list.
            touch.press(0, p, x, first.y + 5).commit()
            touch.move(0, p, x, first.y + 5 + 10 * pitch).commit()
            touch.release(0, p, x, first.y + 5 + 10 * pitch).commit()
            compare(bar.value, 1)
            // A touch outside the rows moves nothing.
            touch.press(0, p, 20, 20).commit()
            touch.move(0, p, 20, 400).commit()
            touch.release(0, p, 20, 400).commit()
            compare(bar.value, 1)
            compare(reports, [])
        }

        function test_the_wheel_and_the_keys_move_the_bar_within_its_range() {
            const messages = []
            for (let n = 1; n <= 30; ++n) messages.push("3Message number " + n)
            writeValues(values([1, 1, 1, 1, 1, 1, 100], messages))
            const p = createTemporaryObject(quiet, root)
            initialised(p)
            p.datenLesen()
            const bar = item(p, "ScrollBar"), row = item(p, "InfoText3")
            mouseWheel(p, row.x + 50, row.y + 10, 0, -120)   // one notch towards the operator
            compare(bar.value, 4)
            bar.forceActiveFocus()
            keyClick(Qt.Key_PageDown)
            compare(bar.value, 12)
            keyClick(Qt.Key_End)
            compare(bar.value, 23)
            keyClick(Qt.Key_Down)
            compare(bar.value, 23)
            keyClick(Qt.Key_Home)
            compare(bar.value, 1)
            keyClick(Qt.Key_Up)
            compare(bar.value, 1)
            compare(item(p, "InfoText1").text, "Message number 30")
        }

        function test_reports_arrive_through_the_signal() {
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            p.bildShow = true   // before BildInit: the name lacks the layout width
            compare(reports.length, 1)
            verify(reports[0].startsWith("Number:53 Description:"), reports[0])
            verify(reports[0].endsWith("EFunction:V2 BildShow Let"), reports[0])
        }

        function test_bad_input_gives_a_warning_or_a_report_never_a_crash_data() {
            return [
                {tag: "text for temp", value: "five"},
                {tag: "temp above the range", value: 32768},
                {tag: "temp below the range", value: -32769},
                {tag: "temp far outside", value: 4294967297},
                {tag: "temp not a number", value: NaN},
                {tag: "temp undefined", value: undefined},
                {tag: "temp null", value: null},
                {tag: "temp true", value: true},
            ]
        }
        function test_bad_input_gives_a_warning_or_a_report_never_a_crash(row) {
            const p = createTemporaryObject(quiet, root)
            p.temp = 7
            ignoreWarning(new RegExp("temp takes a whole number in -32768..32767, not .*; it stays 7"))
            p.temp = row.value
            compare(p.temp, 7)
        }

        // undefined is refused by the engine (an error for an assignment, a warning for a
        // binding); null is the type's empty value and reaches the panel like any other.
        function test_undefined_and_null_for_the_other_properties_data() {
            return [
                {tag: "verzeichnis undefined", name: "verzeichnis", value: undefined, after: Paths.base},
                {tag: "verzeichnis null", name: "verzeichnis", value: null, after: ""},
                {tag: "bildInit undefined", name: "bildInit", value: undefined, after: false},
                {tag: "bildInit null", name: "bildInit", value: null, after: false},
                {tag: "bildShow undefined", name: "bildShow", value: undefined, after: false},
                {tag: "bildShow null", name: "bildShow", value: null, after: false, reports: true},
            ]
        }
        function test_undefined_and_null_for_the_other_properties(row) {
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            p.verzeichnis = Paths.base
            let refused = ""
            try {
                p[row.name] = row.value
            } catch (e) {
                refused = String(e)
            }
            if (row.value === undefined)
                verify(refused.indexOf("Cannot assign [undefined]") >= 0, refused)
            else
                compare(refused, "")
            compare(p[row.name], row.after)
            // null runs the property's work: bildShow before any bildInit reports the picture
            // name without the layout width, as any other value would.
            if (!row.reports)
                compare(reports, [])
            for (const r of reports) verify(r.startsWith("Number:"), r)
            // The panel goes on working.
            p.verzeichnis = Paths.base
            p.bildInit = true
            p.datenLesen()
            compare(item(p, "InfoText1").text, "Service interval of the fans reached")
        }

        function test_a_base_without_separator_is_reported_by_the_panel() {
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            p.verzeichnis = Paths.base.slice(0, -1)   // ".../install" + "Kastrel\..." misses
            p.bildInit = true
            p.bildShow = true
            verify(reports.length > 0)
            for (const r of reports) verify(r.startsWith("Number:53 "), r)
            verify(reports[reports.length - 1].endsWith("EFunction:V2 BildShow Let"))
            verify(!item(p, "Ver2").hasPicture, "no background")
        }

        function test_a_missing_or_broken_picture_is_reported_and_the_old_one_stays_data() {
            return [
                {tag: "missing", base: "/nonexistent-ver2/", number: 53},
                {tag: "broken", base: Paths.broken, number: 481},
            ]
        }
        function test_a_missing_or_broken_picture_is_reported_and_the_old_one_stays(row) {
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            initialised(p)
            compare(reports, [])
            p.verzeichnis = row.base
            p.bildShow = true
            compare(reports.length, 1)
            verify(reports[0].startsWith("Number:" + row.number + " "), reports[0])
            verify(item(p, "Ver2").hasPicture, "the surface keeps its picture")
        }

        function test_a_refresh_before_bildInit_reports_the_missing_values_file() {
            const p = createTemporaryObject(quiet, root)
            const reports = collect(p)
            p.datenLesen()
            verify(reports.length > 0)
            for (const r of reports) verify(r.indexOf("EFunction:V2 WerteLesen") > 0, r)
        }

        function test_the_item_destroyed_while_a_report_box_is_open() {
            const p = createTemporaryObject(modal, root, {objectName: "doomed"})
            const reports = collect(p)
            let tempWhileOpen = undefined
            const timer = createTemporaryObject(later, root)
            timer.triggered.connect(() => {
                p.temp = 9            // held back while the box is open
                tempWhileOpen = p.temp
                p.destroy()
            })
            timer.start()
            p.bildShow = true         // reports and opens the box until the item is gone
            compare(reports.length, 1)
            compare(tempWhileOpen, 0)
            tryVerify(() => findChild(root, "doomed") === null, 2000, "the item is gone")
        }
    }
}
