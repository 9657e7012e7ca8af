// A list written as CSV and as a spreadsheet, read back as a spreadsheet program reads them:
// every caption and every text the view shows comes back as it was shown, in its row and column,
// and an amount of a money column comes back as its number.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>

#include "FuzzSupport.h"
#include "XlsxReadBack.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/dxTL.h"
#include "qt/peers/ListExport.h"
#include "qt/peers/Look.h"
#include "qt/peers/TreeListModel.h"

namespace {

using fuzz::Require;

// The input's records (split at 0x1E) of fields (split at 0x1F); a record starting with 0x01 is a
// child of the row before.
std::vector<std::vector<std::string>> Records(const uint8_t* data, size_t size)
{
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x1E)
            records.emplace_back(1);
        else if (data[i] == 0x1F)
            records.back().emplace_back();
        else
            records.back().back() += static_cast<char>(data[i]);
    }
    return records;
}

struct Screen {
    Screen()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_list_export";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        list = NewComponent<TdxTreeList>(&form, "dxTLList");
        check = NewComponent<TdxTreeListCheckColumn>(&form, "dxTLListCheck");
        name1 = NewComponent<TdxTreeListColumn>(&form, "dxTLListName");
        fee = NewComponent<TdxTreeListCurrencyColumn>(&form, "dxTLListFee");
        note = NewComponent<TdxTreeListColumn>(&form, "dxTLListNote");
        for (TdxTreeListColumn* c : std::initializer_list<TdxTreeListColumn*>{check, name1, fee, note})
            c->SetTreeList(list);
        check->SetValueChecked("1");
        model = std::make_unique<peers::TreeListModel>(*list);
        view = std::make_unique<QTreeView>();
        view->setModel(model.get());
        char folder[] = "/tmp/fuzz_list_export_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        csv = std::string(folder) + "/list.csv";
        xlsx = std::string(folder) + "/list.xlsx";
    }
    std::unique_ptr<QApplication> app;
    TForm form{nullptr};
    TdxTreeList* list;
    TdxTreeListCheckColumn* check;
    TdxTreeListColumn *name1, *note;
    TdxTreeListCurrencyColumn* fee;
    std::unique_ptr<peers::TreeListModel> model;
    std::unique_ptr<QTreeView> view;
    std::string csv, xlsx;
};

// The fields of a CSV file as a spreadsheet program splits them: quoted fields may hold anything,
// a line break outside quotes (CR, LF or both) ends the record.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record(1);
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            if (c != '"')
                record.back() += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                record.back() += text[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.emplace_back();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            records.push_back(std::move(record));
            record.assign(1, {});
            any = false;
        } else {
            record.back() += c;
        }
    }
    if (any) records.push_back(std::move(record));
    return records;
}

std::string Shown(const QModelIndex& index)
{
    const QVariant tick = index.data(Qt::CheckStateRole);
    if (tick.isValid()) return tick.toInt() == Qt::Checked ? "√" : "";
    return peers::Std(index.data(Qt::DisplayRole).toString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Screen s;
    const std::vector<std::vector<std::string>> records = Records(data, size);
    TdxTreeListColumn* columns[] = {s.check, s.name1, s.fee, s.note};
    for (size_t c = 0; c < 4; ++c) columns[c]->SetCaption(c < records[0].size() ? records[0][c] : "");
    try {  // the module's formats are its own: one that FormatFloat refuses is none of them
        s.fee->SetDisplayFormat(records[0].size() > 4 ? records[0][4] : ",0.00");
    } catch (const Exception&) {
        s.fee->SetDisplayFormat(",0.00");
    }
    s.list->ClearNodes();
    TdxTreeListNode* parent = nullptr;
    for (size_t r = 1; r < records.size(); ++r) {
        std::vector<std::string> fields = records[r];
        const bool child = parent && !fields[0].empty() && fields[0][0] == '\x01';
        if (child) fields[0].erase(0, 1);
        TdxTreeListNode* node = child ? parent->AddChild() : s.list->Add();
        if (!child) parent = node;
        for (size_t c = 0; c < 4 && c < fields.size(); ++c) node->SetText(static_cast<int>(c), fields[c]);
    }
    s.model->Reset();
    s.view->expandAll();

    // What the view shows, row by row: the captions, then each row, children after their parent.
    std::vector<std::vector<std::string>> shown = {{}};
    std::vector<const TdxTreeListNode*> nodes = {nullptr};
    for (int c = 0; c < 4; ++c) shown[0].push_back(peers::Std(peers::Qs(columns[c]->Caption())));
    const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parentIndex) {
        for (int r = 0; r < s.model->rowCount(parentIndex); ++r) {
            const QModelIndex row = s.model->index(r, 0, parentIndex);
            std::vector<std::string>& line = shown.emplace_back();
            for (int c = 0; c < 4; ++c) line.push_back(Shown(s.model->index(r, c, parentIndex)));
            nodes.push_back(s.model->NodeOf(row));
            visit(row);
        }
    };
    visit({});

    peers::ExportList(*s.list, *s.view, peers::Qs(s.csv));
    QFile csv(peers::Qs(s.csv));
    Require(csv.open(QIODevice::ReadOnly), "the CSV file is not there");
    const QByteArray bytes = csv.readAll();
    Require(bytes.startsWith("\xEF\xBB\xBF"), "the CSV file lacks its UTF-8 mark");
    // A text that a spreadsheet would run as a formula comes with an apostrophe before it, which
    // the spreadsheet shows; an amount of the money column comes as it stands.
    std::vector<std::vector<std::string>> inCsv = shown;
    static const QRegularExpression amount(QStringLiteral("^[-+]?[￥¥$]?[0-9][0-9,]*(\\.[0-9]+)?$"));
    for (size_t r = 0; r < inCsv.size(); ++r)
        for (int c = 0; c < 4; ++c) {
            std::string& text = inCsv[r][c];
            const bool money = r > 0 && columns[c] == s.fee && amount.match(peers::Qs(text)).hasMatch();
            if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos && !money)
                text.insert(0, "'");
        }
    Require(ReadCsv(bytes.mid(3).toStdString()) == inCsv, "the CSV file reads back otherwise than the list shows");

    peers::ExportList(*s.list, *s.view, peers::Qs(s.xlsx));
    const auto cells = xlsx::Cells(s.xlsx);
    Require(cells.has_value(), "the spreadsheet does not read");
    size_t expected = 0;
    for (size_t r = 0; r < shown.size(); ++r)
        for (int c = 0; c < 4; ++c) {
            const auto it = cells->find(xlsx::Reference(static_cast<int>(r), c));
            double amount = 0;
            const bool number = r > 0 && columns[c] == s.fee && !Trim(nodes[r]->Strings(c)).empty() &&
                                TryStrToFloat(Trim(nodes[r]->Strings(c)), amount);
            if (number) {
                Require(it != cells->end() && it->second.IsNumber &&
                            std::strtod(it->second.Text.c_str(), nullptr) == amount,
                        "an amount is not its number in the spreadsheet");
            } else if (shown[r][c].empty()) {
                Require(it == cells->end() || it->second.Text.empty(),
                        "the spreadsheet holds a text where the list shows none");
                continue;
            } else {
                Require(it != cells->end() && !it->second.IsNumber && it->second.Text == shown[r][c],
                        "a text reads back otherwise from the spreadsheet than the list shows");
            }
            ++expected;
        }
    size_t written = 0;
    for (const auto& [reference, cell] : *cells) written += !cell.Text.empty();
    Require(written == expected, "the spreadsheet holds more than the list shows");
    return 0;
}
