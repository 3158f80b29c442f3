#include "dataxref/collect.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "common/config_record.h"
#include "common/decimal.h"
#include "common/name.h"
#include "common/suite.h"
#include "dataxref/scan_value.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

namespace {

// The state that setting records leave for the references after them,
// and the releases into the sort.
class ReferenceCollector : public NameSink {
 public:
  explicit ReferenceCollector(SortFile& sort) : sort_(sort) {}

  void defineItem(std::string_view name) {
    addDecimal(itemCounter_, 1);
    setUser(name);
    std::string_view number(itemDigits_, kNumLength);
    const Name item(name);
    for (char section : {kDbRecordSection, kUsedInSection, kPronameSection}) {
      release(section, item, suite::kBlankName, number);
    }
    currentSection_ = kPronameSection;
  }

  void startDatabase() {
    addDecimal(dbCounter_, 1);
    dbRecordCounter_.assign(0);
    currentSection_ = kDbRecordSection;
  }

  void startDatabaseRecord() {
    addDecimal(dbRecordCounter_, 1);
    setUser({dbRecordName_, Name::kLength});
  }

  void startExpression() { currentSection_ = kUsedInSection; }

  void startPro(std::string_view name) {
    currentSection_ = kPronameSection;
    setUser(name);
  }

  void useItem(std::string_view name) {
    release(currentSection_, Name(name), currentUser_, kBlankNum);
  }

  bool everyTokenCounts() const { return currentSection_ == kUsedInSection; }

  void nameFound(std::string_view name, bool special) override {
    release(currentSection_, Name(name), currentUser_,
            special ? kSpecialMark : kBlankNum);
  }

 private:
  void setUser(std::string_view name) { currentUser_ = Name(name); }
  void release(char section, const Name& item, const Name& user,
               std::string_view num) {
    putXrefRecord(sort_.area(), section, item, user, num);
    sort_.releaseRecord(kXrefLength);
  }

  SortFile& sort_;
  char currentSection_ = kPronameSection;
  Name currentUser_;
  char itemDigits_[kNumLength] = {'0', '0', '0', '0'};
  DecimalField itemCounter_{itemDigits_, 4};
  // "DB", the 2 digits of the database counter, "R", the 3 digits of the
  // database-record counter: the counters live in the name itself.
  char dbRecordName_[Name::kLength] = {'D', 'B', '0', '0',
                                         'R', '0', '0', '0'};
  DecimalField dbCounter_{dbRecordName_ + 2, 2};
  DecimalField dbRecordCounter_{dbRecordName_ + 5, 3};
};

}  // namespace

void collectReferences(LineFile& config, SortFile& sort) {
  ReferenceCollector collector(sort);
  // An expression's value is copied, since prepareExpression changes it.
  std::array<char, 1040> expression;

  // The value up to its last non-blank character: the blanks after it
  // make no token.
  auto scan = [&](bool isExpression) {
    std::string_view value = config.record();
    value.remove_prefix(std::min(value.size(), kTagLength));
    std::size_t last = value.find_last_not_of(' ');
    value = value.substr(0, last == std::string_view::npos ? 0 : last + 1);
    if (isExpression) {
      std::memcpy(expression.data(), value.data(), value.size());
      std::span<char> text(expression.data(), value.size());
      prepareExpression(text);
      value = {text.data(), text.size()};
    }
    scanValue(value, collector.everyTokenCounts(), collector);
  };

  while (!config.readNext().isEnd()) {
    ConfigRecord record(config.area());
    if (record.hasTag(tag::kDataItem)) {
      collector.defineItem(record.name());
    } else if (record.hasTag(tag::kDatabase)) {
      collector.startDatabase();
    } else if (record.hasTag(tag::kDatabaseRecord)) {
      collector.startDatabaseRecord();
      scan(false);
    } else if (record.hasTag(tag::kExpression)) {
      collector.startExpression();
      scan(true);
    } else if (record.hasTag(tag::kProHeader)) {
      collector.startPro(record.name());
    } else if (record.hasTag(tag::kItemUse)) {
      collector.useItem(record.name());
    } else if (record.hasTag(tag::kDisplayText) ||
               record.hasTag(tag::kLoopText)) {
      scan(false);
    }
  }
}

}  // namespace zim::dataxref
