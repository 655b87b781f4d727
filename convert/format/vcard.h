#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <functional>

#include "convert/format/contact.h"
#include "convert/format/content_lines.h"

// Contacts: vCard 2.1, 3.0 and 4.0, one card or many, read into the name and
// the dates of each card. Bytes in, in blocks cut anywhere.
namespace korvel {

// A vCard text value with its escapes (\, \; \n \N \\) undone; a code page
// 932 text keeps its double-byte characters, whose second byte may be "\".
std::string UnescapedText(std::string_view text, bool cp932);

// A name from N's family and given names: 山田太郎 for a Japanese name,
// "Emma Smith" for one in Latin letters.
std::string NameFromParts(std::string_view family, std::string_view given, bool cp932);

class VcardReader final : private ContentLineHandler {
 public:
  // `cp932`: a name whose line names no CHARSET is code page 932, else UTF-8.
  explicit VcardReader(std::function<void(const ContactCard&)> onCard, bool cp932 = false)
      : onCard_(std::move(onCard)), cp932_(cp932) {}

  void Read(std::string_view bytes) { lines_.Read(bytes); }
  void Finish() { lines_.Finish(); }

 private:
  bool Wants(std::string_view name) override;
  void Line(const ContentLine& line) override;
  void TakeName(const ContentLine& line, bool structured);
  void TakeStructuredName();
  void CardEnds();

  // An itemN.X-ABDATE waits for its label, which may come after it.
  struct LabelledDate {
    std::string group;
    CardDate date;
  };

  std::function<void(const ContactCard&)> onCard_;
  bool cp932_;
  ContentLineReader lines_{*this};
  bool inCard_ = false;
  ContactCard card_;
  bool hasFormattedName_ = false;
  // The card's last N, read into a name only where no FN gives one: most
  // cards have both, and N costs the more.
  bool hasStructuredName_ = false;
  std::string structuredValue_;
  std::string structuredParams_;
  bool structuredCut_ = false;
  std::vector<LabelledDate> labelledDates_;
  std::vector<std::string> anniversaryGroups_;
};

}  // namespace korvel
