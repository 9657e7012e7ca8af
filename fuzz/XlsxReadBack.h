// A spreadsheet written by the host read back as a spreadsheet program reads it: the cells of
// its first sheet by reference ("B3"), a text with Excel's _xHHHH_ escapes decoded.
#pragma once

#include <minizip/unzip.h>
#include <pugixml.hpp>

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xlsx {

struct Cell {
    bool IsNumber = false;
    std::string Text;  // the text, or the number as written
};

// A part of the zip file; nothing when it is not there.
inline std::optional<std::string> Part(const std::string& file, const char* name)
{
    unzFile zip = unzOpen64(file.c_str());
    if (!zip) return std::nullopt;
    std::optional<std::string> out;
    if (unzLocateFile(zip, name, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        std::string data;
        char buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
        if (unzCloseCurrentFile(zip) == UNZ_OK && n == 0) out = std::move(data);
    }
    unzClose(zip);
    return out;
}

// Excel's escape of a character XML cannot hold: _x000D_ for "\r"; _x005F_ for "_" before one.
inline std::string Unescaped(const std::string& s)
{
    std::string out;
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "_x") == 0 && i + 7 <= s.size() && s[i + 6] == '_' && hex(s[i + 2]) && hex(s[i + 3]) &&
            hex(s[i + 4]) && hex(s[i + 5])) {
            const unsigned long cp = std::strtoul(s.substr(i + 2, 4).c_str(), nullptr, 16);
            if (cp < 0x80)
                out += static_cast<char>(cp);
            else if (cp < 0x800)
                out += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
            else
                out += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline std::string TextOf(const pugi::xml_node& node)
{
    std::string text;
    for (const pugi::xpath_node& t : node.select_nodes(".//t")) text += t.node().text().get();
    return Unescaped(text);
}

// A text of blanks alone is a text (xml:space="preserve"), as a spreadsheet program reads it.
inline constexpr unsigned kKeepBlanks = pugi::parse_default | pugi::parse_ws_pcdata;

// The cells of the first sheet; nothing when the file is no spreadsheet.
inline std::optional<std::map<std::string, Cell>> Cells(const std::string& file)
{
    const std::optional<std::string> sheetXml = Part(file, "xl/worksheets/sheet1.xml");
    if (!sheetXml) return std::nullopt;
    pugi::xml_document sheet, strings;
    if (!sheet.load_buffer(sheetXml->data(), sheetXml->size(), kKeepBlanks)) return std::nullopt;
    std::vector<std::string> shared;
    if (const std::optional<std::string> stringsXml = Part(file, "xl/sharedStrings.xml")) {
        if (!strings.load_buffer(stringsXml->data(), stringsXml->size(), kKeepBlanks)) return std::nullopt;
        for (const pugi::xml_node& si : strings.child("sst").children("si")) shared.push_back(TextOf(si));
    }
    std::map<std::string, Cell> cells;
    for (const pugi::xpath_node& c : sheet.select_nodes("//sheetData/row/c")) {
        const std::string type = c.node().attribute("t").value();
        const std::string value = c.node().child("v").text().get();
        if (type == "s") {
            const size_t index = std::strtoul(value.c_str(), nullptr, 10);
            if (index >= shared.size()) return std::nullopt;
            cells[c.node().attribute("r").value()] = {false, shared[index]};
        } else if (type == "inlineStr" || type == "str") {
            cells[c.node().attribute("r").value()] = {false, TextOf(c.node())};
        } else if (!value.empty()) {
            cells[c.node().attribute("r").value()] = {true, value};
        }
    }
    return cells;
}

// "A1" for row 0, column 0.
inline std::string Reference(int row, int column)
{
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

}  // namespace xlsx
