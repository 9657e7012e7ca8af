// The client dataset's filter expressions: any text is a filter or an EDataSetError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DBClient.h"
#include "platform/SysUtils.h"

namespace {

TDataPacket Rows()
{
    // Values go in field by field, three to a record in the order of Fields, so AppendText,
    // AppendInteger and AppendFloat must keep that order.
    TDataPacket p;
    p.Fields = {{"Name", TVarKind::Text}, {"N", TVarKind::Integer}, {"F", TVarKind::Float}};
    for (const auto& [name, n, f] : {std::tuple{"张三", 1, 2.5}, {"O'Brien", -7, 0.0}, {"", 0, 1e300}}) {
        p.AppendText(name);
        p.AppendInteger(n);
        p.AppendFloat(f);
    }
    // Three nulls make up a fourth record, so filters also meet missing values.
    for (int i = 0; i < 3; ++i) p.AppendNull();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TClientDataSet ds(nullptr);
    ds.SetData(Rows());
    ds.SetFilter(std::string(reinterpret_cast<const char*>(data), size));
    try {
        ds.SetFiltered(true);
    } catch (const EDataSetError&) {
        return 0;
    }
    // This walk lies outside the try, so an exception raised while reading an accepted filter's
    // rows ends the run as a failure.
    for (ds.First(); !ds.Eof(); ds.Next()) ds.FieldByName("Name").AsString();
    return 0;
}
