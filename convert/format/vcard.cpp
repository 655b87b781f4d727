#include "convert/format/vcard.h"

#include <algorithm>
#include <array>

#include "convert/format/names.h"

namespace korvel {
namespace {

constexpr std::string_view kAppleAnniversaryLabel = "_$!<Anniversary>!$_";

constexpr std::array kAnniversaryNames = {std::string_view("ANNIVERSARY"), std::string_view("X-ANNIVERSARY"),
                                          std::string_view("X-EVOLUTION-ANNIVERSARY"),
                                          std::string_view("X-KADDRESSBOOK-X-ANNIVERSARY")};

bool IsAnniversaryName(std::string_view name) {
  return std::find(kAnniversaryNames.begin(), kAnniversaryNames.end(), name) != kAnniversaryNames.end();
}

bool IsCp932Charset(std::string_view charset) {
  const std::string upper = UpperAscii(charset);
  return upper == "SHIFT_JIS" || upper == "SHIFT-JIS" || upper == "SJIS" || upper == "CP932" ||
         upper == "WINDOWS-31J" || upper == "MS_KANJI";
}

bool IsCp932Lead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// The components of a structured value, cut at each ";" that no "\" escapes.
std::vector<std::string_view> Components(std::string_view value, bool cp932) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    // A double-byte character, or an escape, takes the byte after it along.
    if ((cp932 && IsCp932Lead(byte)) || byte == '\\') {
      ++i;
    } else if (byte == ';') {
      parts.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(value.substr(std::min(start, value.size())));
  return parts;
}

CardDate DateOf(const ContentLine& line) {
  CardDate date{std::string(line.value), line.line};
  if (const auto omitted = ParameterOf(line.params, "X-APPLE-OMIT-YEAR")) {
    date.yearOmitted = line.value.substr(0, 4) == *omitted;
  }
  return date;
}

}  // namespace

std::string UnescapedText(std::string_view text, bool cp932) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (cp932 && IsCp932Lead(byte) && i + 1 < text.size()) {
      out += text.substr(i, 2);
      ++i;
    } else if (byte == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string NameFromParts(std::string_view family, std::string_view given, bool cp932) {
  return NameInItsOwnOrder(UnescapedText(family, cp932), UnescapedText(given, cp932), cp932);
}

bool VcardReader::Wants(std::string_view name) {
  return name == "BEGIN" || name == "END" || name == "FN" || name == "N" || name == "BDAY" || name == "X-ABDATE" ||
         name == "X-ABLABEL" || IsAnniversaryName(name);
}

void VcardReader::Line(const ContentLine& line) {
  if (line.name == "BEGIN") {
    if (!EqualsIgnoringCase(line.value, "VCARD")) return;
    inCard_ = true;
    card_ = ContactCard();
    card_.line = line.line;
    hasFormattedName_ = false;
    hasStructuredName_ = false;
    labelledDates_.clear();
    anniversaryGroups_.clear();
    return;
  }
  if (!inCard_) return;
  if (line.name == "END") {
    if (EqualsIgnoringCase(line.value, "VCARD")) CardEnds();
  } else if (line.name == "FN") {
    TakeName(line, false);
  } else if (line.name == "N") {
    if (hasFormattedName_) return;
    // An N before it may give the name where this one gives none.
    if (hasStructuredName_) TakeStructuredName();
    hasStructuredName_ = true;
    structuredValue_.assign(line.value);
    structuredParams_.assign(line.params);
    structuredCut_ = line.cut;
  } else if (line.name == "BDAY") {
    if (!card_.birthday) card_.birthday = DateOf(line);
  } else if (IsAnniversaryName(line.name)) {
    if (!card_.anniversary) card_.anniversary = DateOf(line);
  } else if (line.name == "X-ABDATE") {
    labelledDates_.push_back({UpperAscii(line.group), DateOf(line)});
  } else if (line.name == "X-ABLABEL" && line.value == kAppleAnniversaryLabel) {
    anniversaryGroups_.push_back(UpperAscii(line.group));
  }
}

void VcardReader::TakeStructuredName() {
  hasStructuredName_ = false;
  ContentLine line;
  line.params = structuredParams_;
  line.value = structuredValue_;
  line.cut = structuredCut_;
  TakeName(line, true);
}

void VcardReader::TakeName(const ContentLine& line, bool structured) {
  const auto charset = ParameterOf(line.params, "CHARSET");
  const bool cp932 = charset ? IsCp932Charset(*charset) : cp932_;
  std::string name;
  if (structured) {
    const std::vector<std::string_view> parts = Components(line.value, cp932);
    name = NameFromParts(parts[0], parts.size() > 1 ? parts[1] : std::string_view(), cp932);
  } else {
    name = TrimmedName(UnescapedText(line.value, cp932));
  }
  // An empty FN leaves the name to N.
  if (name.empty()) return;
  hasFormattedName_ = !structured;
  if (!structured) hasStructuredName_ = false;
  card_.name = std::move(name);
  card_.nameIsCp932 = cp932;
  card_.encodingTold = !charset && cp932_;
  card_.nameCut = line.cut;
}

void VcardReader::CardEnds() {
  inCard_ = false;
  if (hasStructuredName_) TakeStructuredName();
  for (LabelledDate& labelled : labelledDates_) {
    if (card_.anniversary || labelled.group.empty()) continue;
    if (std::find(anniversaryGroups_.begin(), anniversaryGroups_.end(), labelled.group) != anniversaryGroups_.end()) {
      card_.anniversary = std::move(labelled.date);
    }
  }
  onCard_(card_);
}

}  // namespace korvel
