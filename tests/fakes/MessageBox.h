// SPDX-License-Identifier: Apache-2.0
#pragma once
// The message box: the headless backend's RecordingMessageBox already is the fake (it records
// each report and returns at once; take() hands over what came since the last take). Here the
// pieces of a recorded report, "Number:<n> Description:<text> ESource:<source>EFunction:<tag>".
#include <string>

#include "platform/headless/HeadlessServices.h"

namespace ver2::test {

// The tag of a report: what follows "EFunction:"; empty when there is none.
inline std::string tagOf(const std::string& report) {
    const std::size_t at = report.find("EFunction:");
    return at == std::string::npos ? std::string{} : report.substr(at + 10);
}

// The error number of a report, as written.
inline std::string numberOf(const std::string& report) {
    const std::size_t end = report.find(' ');
    return report.substr(7, end - 7);  // after "Number:"
}

// "Number:53 ... EFunction:V2 WerteLesen # 3" -> "53 V2 WerteLesen # 3"; a text of another form
// comes back as "malformed: " and the text.
inline std::string numberAndTag(const std::string& report) {
    if (report.rfind("Number:", 0) != 0 || report.find("EFunction:") == std::string::npos)
        return "malformed: " + report;
    return numberOf(report) + " " + tagOf(report);
}

// Whether the report is of the error number and ends with the tag.
inline bool reportIs(const std::string& report, int number, const std::string& tag) {
    const std::string start = "Number:" + std::to_string(number) + " ";
    const std::string end = "EFunction:" + tag;
    return report.rfind(start, 0) == 0 && report.size() >= end.size() &&
           report.compare(report.size() - end.size(), end.size(), end) == 0;
}

}  // namespace ver2::test
