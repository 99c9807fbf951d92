// SPDX-License-Identifier: Apache-2.0
// The files that declare the panel's properties again in a language of their own (the type
// library's IDL, the Qt property lines of the widget and the QML type) cannot be generated from
// the property table: each is read here and must name every property with its dispatch id, its
// type and its access as the table does, and nothing the table lacks.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "panel/Properties.h"

namespace ver2 {
namespace {

std::string sourceFile(const std::string& path) {
    std::ifstream in(std::string(VER2_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Declared {
    std::string getType, putType;  // empty: not declared
    long id = -1;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// [id(0x68030004), propget] short Temp();  [id(0x68030004), propput] void Temp([in] short rhs);
std::map<std::string, Declared> idlProperties(const std::string& idl) {
    const auto begin = idl.find("dispinterface _Ver2");
    const auto end = idl.find("dispinterface __Ver2");
    EXPECT_NE(begin, std::string::npos);
    std::map<std::string, Declared> found;
    for (const std::string& line : linesOf(idl.substr(begin, end - begin))) {
        const auto at = line.find("[id(");
        if (at == std::string::npos) continue;
        const long id = std::stol(line.substr(at + 4), nullptr, 16);
        const bool get = line.find("propget]") != std::string::npos;
        std::istringstream rest(line.substr(line.find(']') + 1));
        std::string type, call;
        rest >> type >> call;  // "short" "Temp();" or "void" "Temp([in]" "short" "rhs);"
        const std::string name = call.substr(0, call.find('('));
        Declared& d = found[name];
        EXPECT_TRUE(d.id == -1 || d.id == id) << name << " has two dispatch ids";
        d.id = id;
        if (get) {
            d.getType = type;
        } else {
            rest >> d.putType;
        }
    }
    return found;
}

// Q_PROPERTY(QString Verzeichnis READ verzeichnis WRITE setVerzeichnis ...)
std::map<std::string, Declared> qtProperties(const std::string& header) {
    std::map<std::string, Declared> found;
    for (const std::string& line : linesOf(header)) {
        const auto at = line.find("Q_PROPERTY(");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 11));
        std::string type, name, word;
        words >> type >> name;
        Declared& d = found[name];
        d.getType = type;
        while (words >> word)
            if (word == "WRITE") d.putType = type;
    }
    return found;
}

const char* idlType(PropertyType t) {
    switch (t) {
        case PropertyType::Boolean:
            return "VARIANT_BOOL";
        case PropertyType::Text:
            return "BSTR";
        case PropertyType::Integer16:
            return "short";
    }
    return "?";
}

std::string lowerFirst(std::string_view name) {
    std::string s(name);
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

TEST(PropertyDeclarations, TheTypeLibraryDeclaresEachPropertyAsTheTableDoes) {
    auto idl = idlProperties(sourceFile("composition/windows/Ver2.idl"));
    for (const PropertyInfo& p : kProperties) {
        const std::string name(p.name);
        ASSERT_TRUE(idl.count(name)) << name << " is not in the type library";
        const Declared d = idl[name];
        EXPECT_EQ(d.id, p.dispid) << name;
        EXPECT_EQ(d.putType, idlType(p.type)) << name;
        EXPECT_EQ(d.getType, p.readable ? idlType(p.type) : "") << name;
        idl.erase(name);
    }
    EXPECT_TRUE(idl.empty()) << "the type library declares " << idl.begin()->first
                             << ", which the table lacks";
}

// The widget spells the properties as the control does; the QML type in QML's lower camel
// case. A set-only property is a slot there, not a property, so only readable ones appear.
TEST(PropertyDeclarations, TheWidgetAndTheQmlTypeDeclareEachReadablePropertyWritable) {
    struct Host {
        const char* header;
        bool lowerCase;
        std::map<PropertyType, std::string> types;
    };
    const Host hosts[] = {
        {"composition/include/ver2/Ver2Widget.h",
         false,
         {{PropertyType::Boolean, "bool"},
          {PropertyType::Text, "QString"},
          {PropertyType::Integer16, "int"}}},
        // Temp is a QVariant there, so that a value outside 16 bits can be refused as the
        // control refuses it instead of being cut by QML's number conversion.
        {"composition/quick/Ver2Panel.h",
         true,
         {{PropertyType::Boolean, "bool"},
          {PropertyType::Text, "QString"},
          {PropertyType::Integer16, "QVariant"}}},
    };
    for (const Host& host : hosts) {
        const auto declared = qtProperties(sourceFile(host.header));
        for (const PropertyInfo& p : kProperties) {
            const std::string name = host.lowerCase ? lowerFirst(p.name) : std::string(p.name);
            const auto it = declared.find(name);
            if (!p.readable) {
                EXPECT_EQ(it, declared.end()) << host.header << " reads the set-only " << name;
                continue;
            }
            ASSERT_NE(it, declared.end()) << host.header << " lacks " << name;
            EXPECT_EQ(it->second.getType, host.types.at(p.type)) << host.header << " " << name;
            EXPECT_EQ(it->second.putType, host.types.at(p.type)) << host.header << " " << name;
        }
    }
}

}  // namespace
}  // namespace ver2
