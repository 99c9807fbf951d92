// SPDX-License-Identifier: Apache-2.0
#pragma once
// The labels file of the reference windows with text (bench/labels_window.cpp,
// bench/quick_labels_window.cpp): one label a line, "x y width height pixels oneLine text", in
// pixels, as desktop_bench.cpp writes it from the panel's labels.
#include <QFile>
#include <QString>
#include <QTextStream>
#include <optional>
#include <vector>

namespace ver2::bench {

struct LabelLine {
    int x, y, width, height, pixels;
    bool oneLine;  // one line, ending with an ellipsis where the text is longer
    QString text;
};

// The labels of the file; nullopt when it cannot be read.
inline std::optional<std::vector<LabelLine>> readLabelFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    std::vector<LabelLine> labels;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        LabelLine l{};
        int oneLine = 0;
        in >> l.x >> l.y >> l.width >> l.height >> l.pixels >> oneLine;
        if (in.status() != QTextStream::Ok) break;
        l.oneLine = oneLine != 0;
        l.text = in.readLine().mid(1);
        labels.push_back(l);
    }
    return labels;
}

}  // namespace ver2::bench
