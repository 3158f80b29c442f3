// SPDX-License-Identifier: MIT
// gen_config: writes a synthetic configuration file for the benchmarks.
//
//   gen_config [--short-lines] RECORDS SEED OUTPUT
//
// The file holds RECORDS lines (a few more only when RECORDS is too small
// for the groups the generator always writes), each ended by CR LF. It is
// the same byte for byte for the same RECORDS and SEED on every machine
// (the generator uses its own random numbers, never the standard
// library's distributions). It looks like a configuration that has grown over the
// years: a few header lines, the initial and primary PROs, a block of data
// items with their expressions, databases whose records name data items,
// then the PRO groups in no particular order, with data items scattered
// among them, orphans and a trailer. With --short-lines the texts (display
// and loop outputs, comments and the records of other tags) have fewer
// words, so that a million records make about 30 MB instead of 64: the same
// structure with the line lengths of a terser system. Without it the bytes
// are those the generator has always written.
//
// The PRO tree is always one that the PRO reorganizers accept:
//  - every destination, also in an orphan, names a PRO header of the file;
//  - each initial PRO has a subtree of its own: no PRO that an initial PRO
//    reaches leads to another initial PRO, or back to any initial PRO;
//  - a PRO has at most 100 different destinations, and fewer than 10000
//    PROs get a number;
//  - PRO names are unique and at most 8 characters long.
// The first PROs of every subtree form a chain, so that the numbering walk
// goes more than 50 levels deep. "ERROR" PROs without destinations are
// reached from the tree; a few reachable PROs have no destination at all,
// and some PROs are reached by no initial PRO: both kinds are dropped as
// orphans by the reorganizers.
//
// Next to OUTPUT the generator writes OUTPUT.stats, one "key value" per
// line: the counts of what it wrote and the sizes the sorts of the five
// programs will hold (the run script chooses sort memory from them).

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: small, fast and fully defined, so the output never depends
// on the standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n); n > 0.
  std::size_t below(std::size_t n) {
    return static_cast<std::size_t>(next() % static_cast<std::uint64_t>(n));
  }
  // A number in [lo, hi].
  std::size_t between(std::size_t lo, std::size_t hi) {
    return lo + below(hi - lo + 1);
  }
  // True with the chance of `percent` in 100.
  bool chance(unsigned percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[below(v.size())];
  }

 private:
  std::uint64_t state_;
};

const std::vector<std::string> kProPrefixes = {
    "ORD", "CUST", "INV", "PAY", "RPT", "SHIP", "ACCT", "STK", "EMP", "GL",
    "AP",  "AR",   "PO",  "SO",  "TAX", "HELP", "LOG",  "CFG", "SCR", "QRY",
    "UPD", "DEL",  "ADD", "PRT", "LST", "BAT",  "MNU",  "SEL", "VEW", "CHG"};
const std::vector<std::string> kItemPrefixes = {
    "AMT", "QTY",  "CUST", "DATE", "TOT",  "NAME", "ADDR", "CODE",
    "FLG", "CNT",  "RATE", "PRC",  "DISC", "BAL",  "NO",   "ID",
    "SUM", "TIME", "DESC", "KEY",  "VAL",  "PCT",  "LIM",  "REF"};
const std::vector<std::string> kWords = {
    "ENTER",  "THE",    "CUSTOMER", "NUMBER", "AND",    "PRESS",  "RETURN",
    "TOTAL",  "AMOUNT", "FOR",      "ORDER",  "DATE",   "OF",     "LAST",
    "PAYMENT", "SELECT", "OPTION",  "FROM",   "MENU",   "INVALID", "KEY",
    "PLEASE", "TRY",    "AGAIN",    "BALANCE", "DUE",   "PAGE",   "LINE",
    "NAME:",  "QTY:",   "PRICE",    "STATUS", "OK",     "ERROR",  "F1=HELP",
    "F3=EXIT", "->",    "*",        "--",     "....",   "(Y/N)",  "NEXT"};
const std::vector<std::string> kSpecialNames = {
    "MM/DD/YY", "HH:MM", "##SEQN##", "#T#", "RSP$", "MDL$"};
const std::vector<std::string> kFunctions = {
    "SUBSTR$", "LEFT$", "RIGHT$", "ABS", "INT", "ROUND", "MAX", "MIN", "LEN"};
const std::vector<std::string> kOtherTags = {
    "PROTYP: ", "SCRTTL: ", "FLDPOS: ", "FLDATR: ", "HLPTXT: ", "COMENT: ",
    "KEYDEF: ", "PFKEYS? ", "TIMSTP: ", "AUTHOR: ", "SCRLIN: ", "FLDLEN: "};

// How many words the texts of each kind have: the one thing the shapes
// differ in.
struct Shape {
  struct Words {
    std::size_t min;
    std::size_t max;
  };
  Words display;  // DSPOUT
  Words loop;     // LOPOUT
  Words comment;  // COMENT among the other records
  Words other;    // the other tags' texts
  Words description;  // DIDESC, of a data item
};

constexpr Shape kLongLines = {{6, 26}, {4, 18}, {4, 14}, {3, 14}, {2, 6}};
constexpr Shape kShortLines = {{2, 8}, {1, 6}, {1, 5}, {1, 4}, {1, 3}};

enum class ProKind { kTree, kError, kOrphan };

struct Pro {
  std::string name;
  ProKind kind = ProKind::kTree;
  bool initial = false;
  // Different destinations by PRO index, in the order of first appearance.
  std::vector<std::size_t> dests;
};

struct Stats {
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;
  // The sort's bytes of ZIMAREOR and of ZIMREEXE, counted as one record
  // per line: more than they hold, since the lines of one group go to the
  // sort as one batch; the forced spill takes its budget from these.
  std::uint64_t reorgSortBytes = 0;
  std::uint64_t itemSortBytes = 0;
  std::uint64_t pathRecords = 0;        // PathRecords of ZIMPPATH
  std::uint64_t xrefRecords = 0;        // XrefRecords of ZIMXREXE
  std::uint64_t pros = 0;
  std::uint64_t orphans = 0;
  std::uint64_t errorPros = 0;
  std::uint64_t initialPros = 0;
  std::uint64_t items = 0;
  std::uint64_t databases = 0;
  std::uint64_t chainDepth = 0;
};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// How many names the cross-reference report takes out of a value: the
// tokens between blanks (40 at most), their markers made blanks, the first
// two words of each. Outside expressions (`expression` false) only tokens
// with a marker count; special names always do.
std::uint64_t namesInValue(std::string value, bool expression) {
  if (value.size() > 1032) value.resize(1032);
  if (expression) {
    replaceAll(value, "MM/DD/YY", "MM&DD&YY");
    replaceAll(value, "RSP$", "RSP&");
    replaceAll(value, "MDL$", "MDL&");
    replaceAll(value, "$(", "? ");
    for (char op : std::string_view("(),+-*/^=<>")) {
      std::replace(value.begin(), value.end(), op, ' ');
    }
    replaceAll(value, "MM&DD&YY", "MM/DD/YY");
    replaceAll(value, "RSP&", "RSP$");
    replaceAll(value, "MDL&", "MDL$");
  }
  std::replace(value.begin(), value.end(), '~', ' ');
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (tokens.size() < 40) {
    if (value.find_first_not_of(' ', at) == std::string::npos) break;
    std::size_t end = value.find(' ', at);
    if (end == std::string::npos) end = value.size();
    tokens.push_back(value.substr(at, std::min<std::size_t>(end - at, 255)));
    at = value.find_first_not_of(' ', end);
    if (at == std::string::npos) break;
  }
  std::uint64_t names = 0;
  for (const std::string& token : tokens) {
    std::string work = token;
    for (char& c : work) {
      if (c == '=' || c == '-' || c == '%') c = ' ';
    }
    for (char& c : work) {
      if (c != '0') break;
      c = ' ';
    }
    bool special = std::find(kSpecialNames.begin(), kSpecialNames.end(),
                             work) != kSpecialNames.end() ||
                   work == "\x87\x87";
    if (!special) {
      std::replace(work.begin(), work.end(), '$', ' ');
      if (!expression && work == token) continue;
    }
    std::size_t blank = work.find(' ');
    if (blank != 0 && !work.empty()) ++names;  // the first word
    if (blank == std::string::npos) continue;
    std::size_t second = work.find_first_not_of(' ', blank);
    if (second != std::string::npos) ++names;  // the second word
  }
  return names;
}

class Writer {
 public:
  Writer(std::FILE* out, Stats& stats) : out_(out), stats_(stats) {}

  void line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fwrite("\r\n", 1, 2, out_);
    ++stats_.records;
    stats_.bytes += text.size() + 2;
    std::string expanded = expand(text);
    std::uint64_t length = expanded.size();
    std::uint64_t kept = std::min<std::uint64_t>(length, 2048);
    stats_.reorgSortBytes += (kept > 16 ? kept - 16 : 0) + 33;
    stats_.itemSortBytes += (kept > 8 ? kept - 8 : 0) + 27;
    std::string_view tag = text.substr(0, std::min<std::size_t>(8, text.size()));
    if (tag == "ENTPRN: " || tag == "ENTDPR: " || tag == "EPRINM: " ||
        tag == "INIPRO: " || tag == "PRIPRO: ") {
      ++stats_.pathRecords;
    }
    // The cross-reference report's records, and the section that decides
    // whether plain words of a text count.
    if (tag == "ENTDIN: " || tag == "ENTPRN: ") expression_ = false;
    if (tag == "ENTDBN: ") expression_ = false;
    if (tag == "ENTDIN: ") stats_.xrefRecords += 3;
    if (tag == "ENTODN: ") stats_.xrefRecords += 1;
    if (tag == "ENTXPR: ") expression_ = true;
    if (tag == "ENTDBR: " || tag == "ENTXPR: " || tag == "DSPOUT: " ||
        tag == "LOPOUT: ") {
      std::string value = expanded.substr(std::min<std::size_t>(8, expanded.size()));
      value.resize(std::max<std::size_t>(value.size(), 1032), ' ');
      stats_.xrefRecords += namesInValue(value, expression_);
    }
  }

  std::uint64_t written() const { return stats_.records; }

 private:
  // The line as a program reads it: TABs expanded to columns of 8.
  static std::string expand(std::string_view text) {
    std::string line;
    for (char c : text) {
      if (c == '\t') {
        line.append(8 - line.size() % 8, ' ');
      } else {
        line += c;
      }
    }
    return line;
  }

  std::FILE* out_;
  Stats& stats_;
  bool expression_ = false;  // the last setting record was an expression
};

class Generator {
 public:
  Generator(std::uint64_t records, std::uint64_t seed, const Shape& shape,
            Writer& writer, Stats& stats)
      : target_(records), rng_(seed), shape_(shape), out_(writer),
        stats_(stats) {}

  void run();

 private:
  void planPros();
  void planSubtree(std::size_t first, std::size_t count, bool wide);
  void addDest(std::size_t from, std::size_t to);
  void planItems();

  std::string separator();
  std::string itemName() { return items_[rng_.below(items_.size())]; }
  std::string markedName();
  std::string text(std::size_t minWords, std::size_t maxWords);
  std::string text(Shape::Words words) { return text(words.min, words.max); }
  std::string operand(int depth);
  std::string expression(int depth);
  std::string otherRecord();

  void writeHeader();
  void writeItem(std::size_t index, bool moved);
  void writeDatabases();
  // Writes the group of PRO `index` with `filler` records besides its
  // header and destinations.
  void writeProGroup(std::size_t index, std::size_t filler);
  // Writes one to three records of a PRO's body, at most `room` (> 0);
  // returns how many.
  std::size_t writeFiller(std::size_t room);
  void writeTrailer();

  std::uint64_t target_;
  Random rng_;
  const Shape& shape_;
  Writer& out_;
  Stats& stats_;

  std::vector<Pro> pros_;
  std::vector<std::size_t> initials_;
  std::vector<std::vector<std::size_t>> subtrees_;  // non-initial members
  std::vector<std::string> items_;
  std::size_t movedItemCount_ = 0;
  std::size_t iniproInGroup_ = 0;  // initial PRO announced inside a group
  std::size_t textCount_ = 0;
};

std::string withIndex(const std::string& prefix, std::size_t index) {
  return prefix + std::to_string(index);
}

void Generator::planPros() {
  // About one PRO per 125 records, 8000 at a million; never so many that
  // names or sequence numbers run out.
  std::size_t count = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(target_ / 125, 24, 9000));
  std::size_t errors = std::max<std::size_t>(2, count / 50);
  std::size_t orphans = std::max<std::size_t>(3, count * 3 / 100);
  std::size_t tree = count - errors - orphans;
  std::size_t roots = std::clamp<std::size_t>(tree / 1000 + 3, 3, 8);

  pros_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Prefixes are letters only, so prefix and number never make the same
    // name twice.
    pros_[i].name = withIndex(kProPrefixes[rng_.below(kProPrefixes.size())], i);
  }
  for (std::size_t e = 0; e < errors; ++e) {
    Pro& pro = pros_[tree + e];
    pro.kind = ProKind::kError;
    pro.name = withIndex("ERROR", e);
  }
  for (std::size_t o = tree + errors; o < count; ++o) {
    pros_[o].kind = ProKind::kOrphan;
  }

  // Split the tree PROs among the initial PROs; the first subtree is the
  // largest, as the main menu of a system usually is.
  std::size_t first = 0;
  for (std::size_t r = 0; r < roots; ++r) {
    std::size_t left = tree - first;
    std::size_t size = r + 1 == roots ? left
                       : r == 0       ? left * 2 / (roots + 1)
                                      : left / (roots - r);
    if (r == 0) {
      // Deep enough for the whole chain even in a small configuration.
      size = std::max(size, std::min<std::size_t>(left - 2 * (roots - 1), 70));
    }
    size = std::max<std::size_t>(size, 2);
    pros_[first].initial = true;
    initials_.push_back(first);
    planSubtree(first, size, r == 0);
    first += size;
  }
  pros_[initials_[0]].name = "MAINMENU";

  // Each "ERROR" PRO is reached from one to three PROs of one subtree.
  for (std::size_t e = 0; e < errors; ++e) {
    const std::vector<std::size_t>& members = subtrees_[e % roots];
    if (members.empty()) continue;
    std::size_t uses = rng_.between(1, 3);
    for (std::size_t u = 0; u < uses; ++u) addDest(rng_.pick(members), tree + e);
  }

  // Orphans lead to tree PROs, "ERROR" PROs and other orphans, never to an
  // initial PRO (so no walk can mind them).
  for (std::size_t o = tree + errors; o < count; ++o) {
    std::size_t dests = rng_.between(0, 5);
    for (std::size_t d = 0; d < dests; ++d) {
      std::size_t to = rng_.below(count);
      if (!pros_[to].initial && to != o) addDest(o, to);
    }
  }

  stats_.pros = count;
  stats_.errorPros = errors;
  stats_.orphans = orphans;
  stats_.initialPros = roots;
}

void Generator::addDest(std::size_t from, std::size_t to) {
  std::vector<std::size_t>& dests = pros_[from].dests;
  if (dests.size() >= 100) return;
  if (std::find(dests.begin(), dests.end(), to) != dests.end()) return;
  dests.push_back(to);
}

void Generator::planSubtree(std::size_t first, std::size_t count, bool wide) {
  std::vector<std::size_t> members;
  for (std::size_t j = 1; j < count; ++j) members.push_back(first + j);
  subtrees_.push_back(members);

  std::size_t chain = std::min<std::size_t>(count - 1, 64);
  stats_.chainDepth = std::max<std::uint64_t>(stats_.chainDepth, chain);
  std::vector<std::vector<std::size_t>> children(count);
  for (std::size_t j = 1; j < count; ++j) {
    std::size_t parent = j - 1;
    if (j > chain) {
      parent = rng_.between(j > 40 ? j - 40 : 0, j - 1);
      if (children[parent].size() >= 40) parent = j - 1;
    }
    children[parent].push_back(j);
  }
  for (std::size_t j = 0; j < count; ++j) {
    std::vector<std::size_t>& kids = children[j];
    // The chain child comes first so that the walk takes it first; the
    // other children in any order.
    std::size_t fixed = (j < chain && !kids.empty()) ? 1 : 0;
    for (std::size_t k = kids.size(); k > fixed + 1; --k) {
      std::swap(kids[k - 1], kids[fixed + rng_.below(k - fixed)]);
    }
    for (std::size_t kid : kids) addDest(first + j, first + kid);
    if (count > 2 && rng_.chance(30)) {
      std::size_t cross = rng_.between(1, 3);
      for (std::size_t c = 0; c < cross; ++c) {
        addDest(first + j, first + rng_.between(1, count - 1));
      }
    }
    if (kids.empty() && j > 0) {
      // A leaf leads back up, as a screen returns to its menu; a few lead
      // nowhere and are dropped although the walk reaches them.
      if (rng_.chance(3)) {
        pros_[first + j].dests.clear();
      } else if (count > 2) {
        std::size_t back = rng_.between(1, count - 1);
        if (back == j) back = back == 1 ? 2 : back - 1;
        addDest(first + j, first + back);
      }
    }
    // Cross links may name the PRO itself; those are dropped when read,
    // but they must not count here.
    std::vector<std::size_t>& dests = pros_[first + j].dests;
    dests.erase(std::remove(dests.begin(), dests.end(), first + j),
                dests.end());
  }
  // The main menu leads to exactly 100 different PROs when it can.
  if (wide && count > 101) {
    while (pros_[first].dests.size() < 100) {
      addDest(first, first + rng_.between(1, count - 1));
    }
  }
}

void Generator::planItems() {
  std::size_t count = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(target_ / 120, 20, 9999));
  for (std::size_t i = 0; i < count; ++i) {
    items_.push_back(
        withIndex(kItemPrefixes[rng_.below(kItemPrefixes.size())], i));
  }
  movedItemCount_ = count / 10;
  stats_.items = count;
}

// One blank mostly; now and then a run of blanks, a TAB or a tilde.
std::string Generator::separator() {
  std::size_t r = rng_.below(100);
  if (r < 85) return " ";
  if (r < 93) return std::string(rng_.between(2, 9), ' ');
  if (r < 98) return "\t";
  return "~";
}

std::string Generator::markedName() {
  std::string name = itemName();
  switch (rng_.below(9)) {
    case 0: return "%" + name;
    case 1: return "=" + name;
    case 2: return "$" + name;
    case 3: return "0" + name;
    case 4: return name + "=" + itemName();
    case 5: return name + "-" + itemName();
    case 6: return "%" + name + ":";
    case 7: return "-" + name;
    default: return "=" + name + "=";
  }
}

std::string Generator::text(std::size_t minWords, std::size_t maxWords) {
  std::size_t words = rng_.between(minWords, maxWords);
  std::string result;
  for (std::size_t w = 0; w < words; ++w) {
    if (w > 0) result += separator();
    std::size_t r = rng_.below(100);
    if (r < 62) {
      result += rng_.pick(kWords);
    } else if (r < 88) {
      result += markedName();
    } else if (r < 92) {
      result += itemName();  // a plain word, passed over outside expressions
    } else if (r < 96) {
      result += rng_.pick(kSpecialNames);
    } else if (r < 97) {
      result += "\x87\x87";
    } else {
      result += std::to_string(rng_.below(10000));
    }
  }
  return result;
}

std::string Generator::operand(int depth) {
  std::size_t r = rng_.below(100);
  if (depth > 0 && r < 12) return "(" + expression(depth - 1) + ")";
  if (depth > 0 && r < 22) {
    std::string fn = rng_.pick(kFunctions);
    std::string call = fn + "(" + expression(depth - 1);
    if (fn == "SUBSTR$" || fn == "LEFT$" || fn == "RIGHT$" || fn == "MAX" ||
        fn == "MIN") {
      call += "," + std::to_string(rng_.between(1, 12));
    }
    return call + ")";
  }
  if (r < 30) return std::to_string(rng_.below(1000));
  if (r < 33) return "0.0" + std::to_string(rng_.between(1, 9));
  if (r < 36) return rng_.pick(kSpecialNames);
  if (r < 38) return "RSP$(" + std::to_string(rng_.between(1, 4)) + ")";
  return itemName();
}

std::string Generator::expression(int depth) {
  static const std::vector<std::string> kOperators = {
      "+", "-", "*", "/", "^", "=", "<", ">", " + ", " * "};
  std::string result = operand(depth);
  std::size_t terms = rng_.between(0, 3);
  for (std::size_t t = 0; t < terms; ++t) {
    result += rng_.pick(kOperators) + operand(depth);
  }
  return result;
}

std::string Generator::otherRecord() {
  std::size_t r = rng_.below(100);
  if (r < 3) return "";
  if (r < 5) return "entdpr: " + pros_[rng_.below(pros_.size())].name;
  if (r < 6) return "ENTPRN; NOTAPRO";
  if (r < 20) {
    return "FLDPOS:\t" + std::to_string(rng_.between(1, 24)) + "\t" +
           std::to_string(rng_.between(1, 80)) + "\t" + itemName();
  }
  if (r < 32) {
    return "FLDATR: " + std::string(rng_.between(1, 3), 'A') +
           std::string(rng_.between(3, 12), ' ') + "NUM" +
           std::string(rng_.between(2, 20), ' ') + std::to_string(r);
  }
  if (r < 36) return "COMENT: " + text(shape_.comment) + "   ";  // trailing blanks
  std::string tag = rng_.pick(kOtherTags);
  return tag + text(shape_.other);
}

void Generator::writeHeader() {
  out_.line("CFGVER: 4.17");
  out_.line("SYSNAM: ORDER ENTRY AND BILLING");
  out_.line("CREATD: 03/14/91  HH:MM 10:42");
  out_.line("COMENT: generated configuration for the benchmarks");
  for (std::size_t r = 0; r < initials_.size(); ++r) {
    if (r == 1) {
      iniproInGroup_ = initials_[r];  // announced inside a PRO group instead
      continue;
    }
    out_.line("INIPRO: " + pros_[initials_[r]].name);
  }
  out_.line("INIPRO: " + pros_[initials_[0]].name);  // listed twice
  for (std::size_t p = 0; p < 3; ++p) {
    const std::vector<std::size_t>& members = subtrees_[p % subtrees_.size()];
    if (!members.empty()) out_.line("PRIPRO: " + pros_[rng_.pick(members)].name);
  }
  out_.line("PRIPRO: " + pros_[initials_[0]].name);
  out_.line("");
}

void Generator::writeItem(std::size_t index, bool moved) {
  out_.line(moved || rng_.chance(70) ? "ADDADI? yes" : "DITYPE: N");
  out_.line("ENTDIN: " + items_[index]);
  if (rng_.chance(60)) out_.line("DIDESC: " + text(shape_.description));
  out_.line("DILENG: " + std::to_string(rng_.between(1, 30)));
  if (rng_.chance(75)) {
    out_.line("ENTXPR: " + expression(static_cast<int>(rng_.between(1, 3))));
    if (rng_.chance(15)) out_.line("ENTXPR: " + expression(1));
  }
  if (rng_.chance(20)) out_.line("DIFMT?  9(7)V99");
}

void Generator::writeDatabases() {
  std::size_t count = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(target_ / 10000, 2, 99));
  stats_.databases = count;
  for (std::size_t d = 0; d < count; ++d) {
    out_.line("ENTDBN: DB" + std::to_string(d));
    out_.line("DBFILE: DATA" + std::to_string(d) + ".DAT");
    std::size_t records = rng_.between(3, 25);
    for (std::size_t r = 0; r < records; ++r) {
      std::string value = "REC" + std::to_string(r);
      std::size_t fields = rng_.between(2, 10);
      for (std::size_t f = 0; f < fields; ++f) {
        value += ' ';
        value += markedName();
      }
      out_.line("ENTDBR: " + value);
    }
  }
}

std::size_t Generator::writeFiller(std::size_t room) {
  std::size_t r = rng_.below(100);
  if (r < 26) {
    std::string value = text(shape_.display);
    if (++textCount_ % 4000 == 1) {
      // Now and then a text far longer than any record area.
      while (value.size() < 2600) {
        value += ' ';
        value += text(10, 20);
      }
    }
    out_.line("DSPOUT: " + value);
  } else if (r < 36) {
    out_.line("LOPOUT: " + text(shape_.loop));
  } else if (r < 50) {
    out_.line("ENTODN: " + itemName());
  } else if (r < 56) {
    out_.line("SEEONE? " + std::string(rng_.chance(80) ? "yes" : "no"));
  } else if (r < 58 && room >= 3) {
    // A run of item lookups, longer than the data-item reorganizer keeps.
    out_.line("SEEONE? yes");
    out_.line("ENTODN: " + itemName());
    out_.line("SEEONE? yes");
    return 3;
  } else if (r < 59) {
    out_.line("MORPRO? Y");
  } else {
    out_.line(otherRecord());
  }
  return 1;
}

void Generator::writeProGroup(std::size_t index, std::size_t filler) {
  const Pro& pro = pros_[index];
  out_.line("ENTPRN: " + pro.name);
  out_.line("PROTYP: " + std::string(pro.dests.empty() ? "SCREEN" : "MENU"));
  if (index == iniproInGroup_ && iniproInGroup_ != 0) {
    out_.line("INIPRO: " + pro.name);
  }
  // Destinations spread among the filler, in their planned order; some
  // named twice, some by "EPRINM: ", a few naming the PRO itself.
  std::size_t next = 0;
  while (next < pro.dests.size() || filler > 0) {
    std::size_t destsLeft = pro.dests.size() - next;
    if (rng_.below(destsLeft + filler) >= destsLeft) {
      filler -= writeFiller(filler);
      continue;
    }
    const char* tag = rng_.chance(80) ? "ENTDPR: " : "EPRINM: ";
    out_.line(tag + pros_[pro.dests[next]].name);
    ++next;
    if (rng_.chance(12)) {
      const char* again = rng_.chance(50) ? "ENTDPR: " : "EPRINM: ";
      out_.line(again + pros_[pro.dests[rng_.below(next)]].name);
    }
    if (rng_.chance(4)) out_.line("ENTDPR: " + pro.name);
  }
}

void Generator::writeTrailer() {
  out_.line("MORPRO? N");
  out_.line("COMENT: end of the PRO part");
  out_.line("ENDCFG: " + std::to_string(stats_.pros));
}

void Generator::run() {
  planItems();
  planPros();

  writeHeader();
  std::size_t frontItems = items_.size() - movedItemCount_;
  for (std::size_t i = 0; i < frontItems; ++i) writeItem(i, false);
  writeDatabases();

  // PRO groups in a shuffled order; data items that were added later stand
  // between them.
  std::vector<std::size_t> order(pros_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (std::size_t i = order.size(); i > 1; --i) {
    std::swap(order[i - 1], order[rng_.below(i)]);
  }
  std::vector<std::size_t> itemAfter(order.size(), SIZE_MAX);
  for (std::size_t i = frontItems; i < items_.size(); ++i) {
    std::size_t at = rng_.below(order.size());
    for (std::size_t probe = 0; probe < order.size(); ++probe) {
      std::size_t k = (at + probe) % order.size();
      if (itemAfter[k] == SIZE_MAX) {
        itemAfter[k] = i;
        break;
      }
    }
  }

  // Fill the PRO groups so that the file ends with the records asked for.
  // Each group's share is estimated from what is left, so the count comes
  // out exact.
  const std::uint64_t trailer = 3;
  for (std::size_t k = 0; k < order.size(); ++k) {
    std::size_t index = order[k];
    std::uint64_t used = out_.written();
    std::uint64_t left = target_ > used + trailer ? target_ - used - trailer : 0;
    std::size_t groupsLeft = order.size() - k;
    std::uint64_t fixed = 2 + pros_[index].dests.size() * 5 / 4;
    std::uint64_t share = left / groupsLeft;
    std::uint64_t filler = 0;
    if (groupsLeft == 1) {
      // Leave room for the most that repeats, self-references, a moved
      // data item and a filler run can add; one-line records fill up.
      std::uint64_t margin = fixed + pros_[index].dests.size() + 12;
      filler = left > margin ? left - margin : 0;
    } else if (share > fixed) {
      std::uint64_t spread = share - fixed;
      filler = spread / 2 + rng_.below(static_cast<std::size_t>(spread) + 1);
    }
    writeProGroup(index, static_cast<std::size_t>(filler));
    if (itemAfter[k] != SIZE_MAX) writeItem(itemAfter[k], true);
  }
  // The last group leaves the count a little short: make it up with
  // one-line records.
  while (out_.written() + trailer < target_) out_.line(otherRecord());
  writeTrailer();
}

bool parseCount(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  value = static_cast<std::uint64_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t records = 0;
  std::uint64_t seed = 0;
  const Shape* shape = &kLongLines;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--short-lines") == 0) {
    shape = &kShortLines;
    first = 2;
  }
  if (argc - first != 3 || !parseCount(argv[first], records) ||
      !parseCount(argv[first + 1], seed) || records < 100) {
    std::fprintf(stderr,
                 "usage: gen_config [--short-lines] RECORDS SEED OUTPUT\n"
                 "  writes a configuration of RECORDS lines (at least 100)\n");
    return 2;
  }
  std::string path = argv[first + 2];
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "gen_config: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

  Stats stats;
  Writer writer(out, stats);
  Generator generator(records, seed, *shape, writer, stats);
  generator.run();
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "gen_config: cannot write %s\n", path.c_str());
    return 1;
  }

  std::string statsPath = path + ".stats";
  std::FILE* s = std::fopen(statsPath.c_str(), "w");
  if (s == nullptr) {
    std::fprintf(stderr, "gen_config: cannot create %s\n", statsPath.c_str());
    return 1;
  }
  auto put = [s](const char* key, std::uint64_t value) {
    std::fprintf(s, "%s %llu\n", key, static_cast<unsigned long long>(value));
  };
  put("records", stats.records);
  put("bytes", stats.bytes);
  put("pros", stats.pros);
  put("initial_pros", stats.initialPros);
  put("error_pros", stats.errorPros);
  put("orphan_pros", stats.orphans);
  put("chain_depth", stats.chainDepth);
  put("data_items", stats.items);
  put("databases", stats.databases);
  put("sort_bytes_reorg", stats.reorgSortBytes);
  put("sort_bytes_items", stats.itemSortBytes);
  put("sort_bytes_path", stats.pathRecords * 20);
  put("sort_bytes_xref", stats.xrefRecords * 21);
  std::fclose(s);
  return 0;
}
