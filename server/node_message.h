#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one node asks of or tells another, as records in a payload. Each field is written as
// its length in decimal, a colon and its bytes, so any text travels whole; a record starts
// with the count of its fields, its kind first among them.
struct NodeRecord {
    std::string kind;
    std::vector<std::string> fields;
};

class NodeMessageWriter {
  public:
    void Add(std::string_view kind, const std::vector<std::string_view>& fields);
    bool empty() const { return payload_.empty(); }
    std::size_t size() const { return payload_.size(); }
    // The payload written so far; the writer is empty afterwards.
    std::string Take();

  private:
    void AddField(std::string_view field);

    std::string payload_;
};

inline constexpr std::size_t kMaxNodeRecordFields = 4096;
inline constexpr std::size_t kMaxNodeFieldLength = 128 * 1024;

// Every record of the payload, or nothing when any part of it is malformed.
std::optional<std::vector<NodeRecord>> ReadNodeRecords(std::string_view payload);
