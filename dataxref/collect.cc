// SPDX-License-Identifier: MIT

#include "dataxref/collect.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/byte_words.h"
#include "common/config_record.h"
#include "common/decimal.h"
#include "common/name.h"
#include "common/suite.h"
#include "dataxref/collect_beside.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

namespace {

// Releases each record into the sort. Every record, whichever thread
// collected it, passes the one call of releaseRecord below.
class SortSink : public XrefSink, public BuiltRecordSink {
 public:
  explicit SortSink(SortFile& sort) : sort_(sort) {}
  void release(char, const Name&, const Name&, std::string_view) override;
  void put(const char* record) override;
  // The record must stand complete in the sort's area before this call: release() builds it there,
  // put() copies it there.
  void releaseArea() { sort_.releaseRecord(kXrefLength); }

 private:
  SortFile& sort_;
};

}  // namespace

ReferenceCollector::ReferenceCollector(XrefSink& sink) : sink_(sink) {}

ReferenceCollector::ReferenceCollector(XrefSink& sink, char section)
    : sink_(sink), currentSection_(section) {}

// Count, user and section move on even when `releases` is false, so settling leaves the state that
// releasing would. When it is true, the item gets one record in each of three sections, with a
// blank user and its number.
void ReferenceCollector::defineItem(std::string_view name, bool releases) {
  addDecimal(itemCounter_, 1);
  setUser(name);
  std::string_view number(itemDigits_, kNumLength);
  const Name item(name);
  for (char section : {kDbRecordSection, kUsedInSection, kPronameSection})
    if (releases) release(section, item, suite::kBlankName, number);
  currentSection_ = kPronameSection;
}

void ReferenceCollector::startDatabase() {
  addDecimal(dbCounter_, 1);
  dbRecordCounter_.assign(0);
  currentSection_ = kDbRecordSection;
}

void ReferenceCollector::startDatabaseRecord() {
  addDecimal(dbRecordCounter_, 1);
  setUser({dbRecordName_, Name::kLength});
}

// The record gives only the item's name; section and user are those left by earlier records, so
// records must be taken in file order.
void ReferenceCollector::useItem(std::string_view name) {
  release(currentSection_, Name(name), currentUser_, kBlankNum);
}

void ReferenceCollector::nameFound(std::string_view name, bool special) {
  release(currentSection_, Name(name), currentUser_,
          special ? kSpecialMark : kBlankNum);
}

// The value up to its last non-blank character: the blanks after it make
// no token.
void ReferenceCollector::scan(std::string_view record, bool isExpression) {
  // Of a 20-character record whose last non-blank is at index 14, the value has 12 characters, of
  // which 7 are kept. A record no longer than its tag, or blank after it, leaves an empty value.
  std::string_view value = record;
  value.remove_prefix(std::min(value.size(), kTagLength));
  std::size_t last = value.find_last_not_of(' ');
  value = value.substr(0, last == std::string_view::npos ? 0 : last + 1);
  if (isExpression) {
    // prepareExpression needs writable characters, so the expression is first copied out of the
    // record; what exceeds the buffer is cut off and not scanned.
    value = value.substr(0, std::min(value.size(), expression_.size()));
    std::memcpy(expression_.data(), value.data(), value.size());
    std::span<char> text(expression_.data(), value.size());
    prepareExpression(text);
    value = {text.data(), text.size()};
  }
  // The flag follows the section, not the record: display or loop text after an expression is
  // still scanned as used-in until a record changes the section.
  scanValue(value, currentSection_ == kUsedInSection, *this);
}

namespace {

// A tag's eight characters as one word, the first in the lowest bits.
constexpr std::uint64_t tagWord(std::string_view tag) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < kTagLength; ++i) {
    // The cast keeps a character above 0x7F from being sign-extended over the higher bytes. A tag
    // beginning "ENT" has 0x544E45 in its low three bytes, the order in which loadLittleEndian
    // must read the area for the cases to match.
    word |= std::uint64_t{static_cast<unsigned char>(tag[i])} << (8 * i);
  }
  return word;
}

// The tags that take() acts on.
constexpr std::array<std::uint64_t, 8> kLookedAt = {
    tagWord(tag::kDataItem),    tagWord(tag::kDatabase),
    tagWord(tag::kDatabaseRecord), tagWord(tag::kExpression),
    tagWord(tag::kProHeader),   tagWord(tag::kItemUse),
    tagWord(tag::kDisplayText), tagWord(tag::kLoopText)};

}  // namespace

// take() and settle() share these transitions. A change of section, user or counter must stand
// outside the kReleases tests, or settling would leave another state than taking.
template <bool kReleases>
void ReferenceCollector::step(std::string_view area, std::string_view record) {
  if (area.size() < kTagLength) return;
  // The tag as one word: one comparison finds what the record is.
  const ConfigRecord config(area);
  switch (loadLittleEndian(area.data())) {
    case tagWord(tag::kDataItem):
      defineItem(config.name(), kReleases);
      break;
    case tagWord(tag::kDatabase):
      startDatabase();
      break;
    case tagWord(tag::kDatabaseRecord):
      startDatabaseRecord();
      // The user is set before the scan, as the names found are released under it.
      if (kReleases) scan(record, false);
      break;
    case tagWord(tag::kExpression):
      currentSection_ = kUsedInSection;
      if (kReleases) scan(record, true);
      break;
    case tagWord(tag::kProHeader):
      currentSection_ = kPronameSection;
      setUser(config.name());
      break;
    case tagWord(tag::kItemUse):
      if (kReleases) useItem(config.name());
      break;
    case tagWord(tag::kDisplayText):
    case tagWord(tag::kLoopText):
      if (kReleases) scan(record, false);
      break;
    default:
      break;
  }
}

bool ReferenceCollector::looksAt(std::string_view area) {
  if (area.size() < kTagLength) return false;
  const std::uint64_t word = loadLittleEndian(area.data());
  // The list must hold the same tags as the cases of step(): a tag missing here is reported as one
  // that take() ignores.
  return std::find(kLookedAt.begin(), kLookedAt.end(), word) !=
         kLookedAt.end();
}

void collectReferences(LineFile& config, SortFile& sort) {
  SortSink sink(sort);
  ReferenceCollector collector(sink);
  // Every read is located at this one site, on either path.
  const CallSite readSite = CallSite::current();
  if (collectBeside(config, sink, readSite)) return;
  while (!config.readNext(readSite).isEnd()) {
    collector.take(config.area(), config.record());
  }
}

ReferenceCollector::ReferenceCollector(XrefSink& sink, const State& state)
    : sink_(sink), currentSection_(state.section), currentUser_(state.user) {
  std::memcpy(itemDigits_, state.item.data(), kNumLength);
  std::memcpy(dbRecordName_, state.dbRecord.data(), Name::kLength);
}

// Copies out what the constructor from a State takes up again; a value added to one must be added
// to the other.
ReferenceCollector::State ReferenceCollector::state() const {
  State state;
  state.section = currentSection_;
  state.user = currentUser_;
  std::memcpy(state.item.data(), itemDigits_, kNumLength);
  std::memcpy(state.dbRecord.data(), dbRecordName_, Name::kLength);
  return state;
}

void ReferenceCollector::take(std::string_view area, std::string_view record) {
  step<true>(area, record);
}

void ReferenceCollector::settle(std::string_view area) {
  step<false>(area, {});
}

bool ReferenceCollector::scansValue(std::string_view area) {
  if (area.size() < kTagLength) return false;
  // These are the tags for which step() calls scan(), and must stay the same ones.
  switch (loadLittleEndian(area.data())) {
    case tagWord(tag::kDatabaseRecord):
    case tagWord(tag::kExpression):
    case tagWord(tag::kDisplayText):
    case tagWord(tag::kLoopText):
      return true;
    default:
      return false;
  }
}

namespace {

void SortSink::release(char section, const Name& dataItem, const Name& user,
                       std::string_view num) {
  putXrefRecord(sort_.area(), section, dataItem, user, num);
  releaseArea();
}

void SortSink::put(const char* record) {
  // `record` needs no terminator, but must hold kXrefLength characters and not overlap the sort's
  // area.
  std::memcpy(sort_.area(), record, kXrefLength);
  releaseArea();
}

}  // namespace

}  // namespace zim::dataxref
