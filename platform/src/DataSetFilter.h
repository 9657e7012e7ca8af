// The filter language of client datasets: comparisons of a field with a literal,
// and, or, not, parentheses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DataPacket.h"

class DataSetFilter {
public:
    explicit DataSetFilter(const std::string& expression);  // EDataSetError when malformed
    ~DataSetFilter();
    void Bind(const std::vector<TFieldDef>& fields);  // EDataSetError for an unknown field
    bool Matches(const TDataPacket& packet, size_t row) const;

    struct Node;

private:
    std::string text_;
    std::unique_ptr<Node> root_;
};
