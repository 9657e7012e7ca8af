// The report template reader on any text, and the layout of whatever it accepts over a small
// master and detail: faults are EReportError (or a conversion error of a field), never a crash,
// a hang or a page outside the sheet's reach.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/DBClient.h"
#include "platform/RMReport.h"

namespace {

TDataPacket Packet(const char* name, int rows)
{
    TDataPacket p;
    p.Fields = {{"Name", TVarKind::Text}, {"Fee", TVarKind::Float}, {"YyDate", TVarKind::Text}};
    for (int r = 0; r < rows; ++r)
        for (Variant v : {Variant(std::string(name) + std::to_string(r % 3)), Variant(r * 1.5),
                          Variant(r % 2 ? "2024-03-02" : "2024-03-01")})
            p.Append(v);
    return p;
}

struct Form {
    TComponent Owner{nullptr};
    TRMReport* Report = NewComponent<TRMReport>(&Owner, "RMReport1");
    TClientDataSet* Main = NewComponent<TClientDataSet>(&Owner, "CDSMain");
    TClientDataSet* Detail = NewComponent<TClientDataSet>(&Owner, "CDSDetail");
    Form()
    {
        Main->SetData(Packet("主", 2));
        Detail->SetData(Packet("项", 7));
        NewComponent<TRMDBDataSet>(&Owner, "RMDBDataSetMain")->SetDataSet(Main);
        NewComponent<TRMDBDataSet>(&Owner, "RMDBDataSetDetail")->SetDataSet(Detail);
        Report->SetDataset(Owner.FindAs<TRMDBDataSet>("RMDBDataSetMain"));
        Report->OnGetValue = [](const std::string& name, Variant& value) {
            if (name == "username") value = "王建国";
        };
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Form form;
    const std::string xml(reinterpret_cast<const char*>(data), size);
    try {
        form.Report->LoadFromText(xml, "fuzz.rmf");
        form.Report->PrepareReport();
    } catch (const EReportError&) {
        return 0;
    } catch (const EConvertError&) {  // SUM over a text field
        return 0;
    }
    for (const TRMPage& page : form.Report->PreparedReport().Pages)
        for (const TRMPageItem& item : page.Items)
            if (item.Top > page.Height + 20000) std::abort();
    return 0;
}
