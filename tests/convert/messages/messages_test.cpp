// The catalogue's texts with their placeholders filled in, and the choice of language.
#include "convert/messages/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "convert/platform/language.h"

namespace korvel::messages {
namespace {

// Only a count of exactly 1 takes the English singular, so 0 reads "0 records". The Japanese text
// has one form for the count tested.
TEST(MessagesTest, FillsPlaceholdersAndChoosesTheEnglishFormByCount) {
  // The count goes in as an argument of its own, and CountedText fills {count} from it without an
  // entry in the list.
  const auto wrote = [](Language language, unsigned long count, const std::string& path) {
    return CountedText(language, Msg::WroteDatabase, count, {{"path", path}, {"name", "友達"}});
  };
  EXPECT_EQ(wrote(Language::English, 1, "a.pdb"), "wrote a.pdb: 1 record, database 友達");
  EXPECT_EQ(wrote(Language::English, 0, "a.pdb"), "wrote a.pdb: 0 records, database 友達");
  EXPECT_EQ(wrote(Language::Japanese, 1, "a.pdb"), "a.pdb に書き込みました (レコード 1 件、データベース名「友達」)");
  // A value is never filled in itself; a placeholder without a value stays visible.
  EXPECT_EQ(wrote(Language::English, 2, "{name}{count}.pdb"), "wrote {name}{count}.pdb: 2 records, database 友達");
  // Text is given neither path nor count, so both placeholders stay, in the singular form of the
  // message.
  EXPECT_EQ(Text(Language::English, Msg::WroteDatabase, {{"name", "x"}}), "wrote {path}: {count} record, database x");
}

// A null pointer means the variable is unset; "" means it is set but empty.
struct LocaleCase {
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* language;
  bool japanese;
};

class UserLanguageTest : public ::testing::TestWithParam<LocaleCase> {
 protected:
  static void Set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
};

TEST_P(UserLanguageTest, FollowsTheLocaleAsGettextDoes) {
  const LocaleCase& c = GetParam();
  // Each case sets or clears all four variables, because the environment outlives a test and would
  // otherwise carry over into the next.
  Set("LC_ALL", c.lcAll);
  Set("LC_MESSAGES", c.lcMessages);
  Set("LANG", c.lang);
  Set("LANGUAGE", c.language);
  EXPECT_EQ(platform::UserPrefersJapanese(), c.japanese);
  EXPECT_EQ(UserLanguage(), c.japanese ? Language::Japanese : Language::English);
}

// The first non-empty value of LC_ALL, LC_MESSAGES and LANG is the locale. LANGUAGE then overrides
// it, unless the locale is C or POSIX. Its list is read from the left up to the first language the
// program has: "fr:ja:en" gives Japanese, "en_GB:ja" English, and "de" gives nothing, so the
// locale decides. "jam_JM" shows that starting with "ja" is not enough.
INSTANTIATE_TEST_SUITE_P(Settings, UserLanguageTest,
                         ::testing::Values(LocaleCase{nullptr, nullptr, nullptr, nullptr, false},
                                           LocaleCase{nullptr, nullptr, "ja_JP.UTF-8", nullptr, true},
                                           LocaleCase{nullptr, nullptr, "ja", nullptr, true},
                                           LocaleCase{nullptr, nullptr, "jam_JM.UTF-8", nullptr, false},
                                           LocaleCase{nullptr, nullptr, "fr_FR.UTF-8", nullptr, false},
                                           LocaleCase{nullptr, "ja_JP.UTF-8", "en_US.UTF-8", nullptr, true},
                                           LocaleCase{"C", "ja_JP.UTF-8", "ja_JP.UTF-8", nullptr, false},
                                           LocaleCase{"ja_JP.eucJP", "C", "C", nullptr, true},
                                           LocaleCase{"", "", "ja_JP.UTF-8", nullptr, true},
                                           LocaleCase{nullptr, nullptr, "en_US.UTF-8", "fr:ja:en", true},
                                           LocaleCase{nullptr, nullptr, "ja_JP.UTF-8", "en_GB:ja", false},
                                           LocaleCase{nullptr, nullptr, "ja_JP.UTF-8", "de", true},
                                           LocaleCase{nullptr, nullptr, "POSIX", "ja", false},
                                           LocaleCase{"C.UTF-8", nullptr, "ja_JP.UTF-8", "ja", false}));

}  // namespace
}  // namespace korvel::messages
