// Inside the desk: a stay still open for fee lines and discharge.
#pragma once

#include <optional>

#include "common/uRegistration.h"
#include "platform/ComObj.h"
#include "platform/SysUtils.h"

namespace desk {

struct TOpenStay {
    TDate InDate;
    std::optional<TDate> Discharged;  // the discharge date waiting for its settlement
};
// The stay, neither discharged by a settlement nor settled; ERefusal `settledRefusal` otherwise,
// and for a stay that does not exist.
TOpenStay ReadOpenStay(IDataCtl& db, const TRegistrationKey& stay, const char* settledRefusal);

}  // namespace desk
