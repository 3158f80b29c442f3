// SPDX-License-Identifier: MIT
// collectReferences: the input side of the cross reference's sort. It
// reads the configuration to its end and releases one XrefRecord for each
// definition of a data item (three: one per section) and each reference
// to one: "ENTODN: " names, and the names that scanValue finds in
// "ENTDBR: ", "ENTXPR: ", "DSPOUT: " and "LOPOUT: " values.
//
// References are attributed purely in sequence: each takes the section
// and user that the last setting record ("ENTDIN: ", "ENTDBN: ",
// "ENTDBR: ", "ENTXPR: ", "ENTPRN: ") left; before any of them, section
// PRONAME and a blank user. The item, database and database-record
// counters wrap silently after 9999, 99 and 999.

//
// ReferenceCollector is that step for one record at a time, handing each
// XrefRecord to a sink of the caller's, so that a caller other than the
// report (the configuration checker) sees the very same references.

#ifndef DATAXREF_COLLECT_H_
#define DATAXREF_COLLECT_H_

#include <array>
#include <string_view>

#include "common/decimal.h"
#include "common/line_file.h"
#include "common/name.h"
#include "common/sort_file.h"
#include "dataxref/scan_value.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

// Receives each XrefRecord as its fields: the section, the data item, the
// user, and the 4 characters of num (the item's number, "SPCL" or blanks).
class XrefSink {
 public:
  virtual ~XrefSink() = default;
  virtual void release(char section, const Name& dataItem, const Name& user,
                       std::string_view num) = 0;
};

// The state that setting records leave for the references after them.
class ReferenceCollector : private NameSink {
 public:
  explicit ReferenceCollector(XrefSink& sink);
  // One that starts in `section`, as if the records before had left it:
  // the first records take that section until a setting record changes
  // it. Every change sets a section whatever the one before, so two
  // collectors that once stand in the same section release the same
  // sections and data items after (their users and numbers may differ).
  ReferenceCollector(XrefSink& sink, char section);

  // What the records so far leave for the next: the section, the user
  // and the three counters.
  struct State {
    char section = kPronameSection;
    Name user;
    std::array<char, kNumLength> item = {'0', '0', '0', '0'};
    std::array<char, Name::kLength> dbRecord = {'D', 'B', '0', '0',
                                                'R', '0', '0', '0'};
  };
  // One that starts in `state`, as if the records that left it had been
  // taken: it releases what the first collector would release after them.
  ReferenceCollector(XrefSink& sink, const State& state);
  State state() const;
  // What take() does to the state for the record in `area`, without
  // releasing anything: a cheap step that keeps the state of a run whose
  // references are worked out elsewhere.
  void settle(std::string_view area);

  // One record: `area` is the record area padded with blanks, `record`
  // the characters the read stored.
  void take(std::string_view area, std::string_view record);
  // Whether take() does anything with a record of the tag that begins
  // `area`: a record of any other tag releases nothing and changes no
  // state, so a caller may pass it over.
  static bool looksAt(std::string_view area);
  // Whether take() reads the value (its `record`) of a record of the tag
  // that begins `area`; of every other tag it reads the tag and the name.
  static bool scansValue(std::string_view area);
  // The section that the references of the next record take.
  char section() const { return currentSection_; }

 private:
  // take() releasing, settle() not: one walk over the tags, so that the
  // state the two leave is the same.
  template <bool kReleases>
  void step(std::string_view area, std::string_view record);
  void defineItem(std::string_view name, bool releases);
  void startDatabase();
  void startDatabaseRecord();
  void useItem(std::string_view name);
  void scan(std::string_view record, bool isExpression);
  void nameFound(std::string_view name, bool special) override;
  void setUser(std::string_view name) { currentUser_ = Name(name); }
  void release(char section, const Name& item, const Name& user,
               std::string_view num) {
    sink_.release(section, item, user, num);
  }

  XrefSink& sink_;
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
  // An expression's value is copied, since prepareExpression changes it.
  std::array<char, 1040> expression_;
};

// `config` is open for Input; `sort` has been started with the whole
// 21-character record as its key.
// On more than one processor, with threads from the platform, the records
// are decoded and their references worked out on worker threads while the
// run's thread reads (see collectBeside); the sort receives the same
// records in the same order either way.
void collectReferences(LineFile& config, SortFile& sort);

}  // namespace zim::dataxref

#endif  // DATAXREF_COLLECT_H_
