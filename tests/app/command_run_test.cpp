// The command line's language: the locale's variables read as the tray's toolkit reads them, then
// the tray's own choice over them.
#include "app/command_run.h"

#include <gtest/gtest.h>

#include "commands/command_texts.h"
#include "core/texts.h"
#include "platform/fake/fake_platform.h"
#include "services/preferred_languages.h"
#include "support/scoped_variable.h"

namespace qozvar::testing {
namespace {

// Each case goes through twice: first the list read from the variables is compared, then that list
// is handed to the fake user defaults, and the command's error text and the menu's Quit item must
// both come out in the expected language.
TEST(CommandLanguage, ComesFromTheLocalesVariablesInTheToolkitsOrder) {
  struct Case {
    const char* language;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; null: unset
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::vector<std::optional<std::string>> languages;
    std::string_view unknown_command;  // what `qoz-var frob` says
    std::u16string_view quit;          // the menu's Quit item, in the same language
  };
  // LANGUAGE wins over LC_ALL, that over LC_MESSAGES, and that over LANG. An empty value falls
  // through, so LANGUAGE="" with LANG=it_IT.UTF-8 gives it-IT, and "::es" loses its empty pieces.
  // The codeset and the modifier are cut off: sr_RS@latin becomes sr-RS, for which the texts are
  // English.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, {}, "unknown command 'frob'", u"Quit"},
      {nullptr,
       nullptr,
       nullptr,
       "de_DE.UTF-8",
       {"de-DE"},
       "unbekannter Befehl 'frob'",
       u"Beenden"},
      {nullptr, nullptr, "fr_FR", "de_DE", {"fr-FR"}, "commande inconnue 'frob'", u"Quitter"},
      {nullptr, "ja_JP.UTF-8", "fr_FR", "de_DE", {"ja-JP"}, "不明なコマンド「frob」", u"終了"},
      {"pt_BR:en",
       "de_DE",
       nullptr,
       nullptr,
       {"pt-BR", "en"},
       "comando desconhecido 'frob'",
       u"Sair"},
      {"", nullptr, nullptr, "it_IT.UTF-8", {"it-IT"}, "comando sconosciuto 'frob'", u"Esci"},
      {"::es", nullptr, nullptr, "de", {"es"}, "orden desconocida 'frob'", u"Salir"},
      {nullptr, nullptr, nullptr, "sr_RS@latin", {"sr-RS"}, "unknown command 'frob'", u"Quit"},
      {nullptr, "C", nullptr, "de_DE", {"C"}, "unknown command 'frob'", u"Quit"},
  };
  for (const Case& c : cases) {
    const ScopedVariable language("LANGUAGE", c.language);
    const ScopedVariable lc_all("LC_ALL", c.lc_all);
    const ScopedVariable lc_messages("LC_MESSAGES", c.lc_messages);
    const ScopedVariable lang("LANG", c.lang);
    // Streaming a null char pointer is undefined, so an unset LANG gets a word of its own.
    const std::string shown = c.lang != nullptr ? c.lang : "(LANG unset)";
    EXPECT_EQ(PreferredLanguagesFromEnvironment(), c.languages) << shown;

    FakePlatform fakes;
    ProgramState state(fakes.Services());
    fakes.toolkit.app.user_defaults.preferred_languages = PreferredLanguagesFromEnvironment();
    state.user_defaults = &fakes.toolkit.app.user_defaults;
    LoadCommandTexts(state);
    const std::vector<std::string_view> arguments{"frob"};
    const CommandLine line = ParseCommandLine(arguments, CommandTextsOf(state));
    // rfind at position 0 tests the beginning only, so the message may go on after the expected
    // words.
    EXPECT_EQ(line.error.rfind(c.unknown_command, 0), 0u) << line.error;
    EXPECT_EQ(Localized(state, TextId::kQuit), c.quit) << shown;
  }
}

}  // namespace
}  // namespace qozvar::testing
