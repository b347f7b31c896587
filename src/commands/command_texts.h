// The command line's own texts (its usage, its errors and what it says about the tray) in the
// program's seven languages, by name. --json and the words scripts match stay English.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/program_state.h"

namespace qozvar {

// Placeholders {1}, {2}, {3} stand for the values given to Say, in this order.
enum class CommandText {
  kUsage,                    // the whole usage, ending in a newline
  kUnknownCommand,           // {1}: the word given
  kUnexpectedArgument,       // {1}: the argument, {2}: the command, {3}: its form
  kSetNeedsOperands,         //
  kModeIsNoPattern,          // {1}: MODE
  kDisplayIsNoText,          // {1}: DISPLAY
  kNoSuchDisplay,            // {1}: DISPLAY, {2}: the displays there are
  kNameOfSeveralDisplays,    // {1}: DISPLAY, {2}: how many, {3}: the displays there are
  kDisplayChoices,           // {1}: a list of displays
  kNoActiveDisplay,          //
  kNoSuchMode,               // {1}: MODE, {2}: the display, {3}: the modes there are
  kModeChoices,              // {1}: a list of modes
  kNoModesOffered,           //
  kModeOnDisplay,            // {1}: the mode, {2}: the display
  kLastModesOf,              // {1}: the displays
  kDisplayWithId,            // {1}: the id of a display the menu does not hold
  kRefused,                  // {1}: what was asked (kModeOnDisplay or kLastModesOf)
  kDisplayWentAway,          // {1}: what was asked
  kChangedMeanwhile,         // {1}: what was asked
  kAnotherChangePending,     // {1}: what was asked
  kLastModeNotOffered,       // {1}: the displays
  kNotKept,                  // {1}: what was asked (set --confirm)
  kNotKeptNorPutBack,        // {1}: what was asked
  kConfirmNeedsTray,         //
  kDisplaySystemSilent,      //
  kTraySilent,               // {1}: seconds
  kTrayFailed,               // {1}: the reason, as the bus library gives it
  kTrayAnswerOfAnotherForm,  //
  kBusSilent,                // {1}: seconds
  kCannotStartTray,          // {1}: the tray program's path, {2}: the reason
  kCount,                    // not a text: the number of texts
};

class CommandTexts {
 public:
  struct Entry {
    CommandText id;
    std::string_view text;  // UTF-8
  };

  constexpr explicit CommandTexts(std::span<const Entry> entries) : entries_(entries) {}

  // The text with each {N} replaced by the Nth value; a text this language lacks comes in
  // English.
  std::string Say(CommandText id, std::initializer_list<std::string_view> values = {}) const;
  std::span<const Entry> entries() const { return entries_; }

 private:
  std::span<const Entry> entries_;
};

// The texts of the language whose menu texts LanguageTableFor gives for this code.
const CommandTexts& CommandTextsFor(std::u16string_view language);
// The texts of the language the program speaks, chosen as the tray chooses it.
const CommandTexts& CommandTextsOf(ProgramState& state);
// Every language's texts, English first.
std::span<const CommandTexts* const> EveryLanguagesCommandTexts();

}  // namespace qozvar
