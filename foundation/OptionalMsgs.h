// The optional questions as the user sees them listed: the text of each of the 48 (with its
// placeholders), the order of the list, the answers that may be remembered for each, and
// the changes that checking, unchecking and choosing an answer make to a remembered-answer
// byte (bit 7 set: not asked; bits 0..6: the button assumed).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MsgBox.h"

namespace mv {

// The questions' texts by number ("\r" separates lines; 17 is empty and never listed).
extern const char* const OptionalMsgTexts[OptionalMsgCount];
// The numbers of the listed questions in list order.
constexpr int32_t OptionalMsgListCount = 47;
extern const uint8_t OptionalMsgDisplayOrder[OptionalMsgListCount];

// The text of a question as a list item: line breaks become blanks, "%s" becomes "###" and
// "%d" becomes "#".
std::string OptionalMsgListText(uint8_t Index);
// The full text for a hint: placeholders replaced as above, line breaks kept.
std::string OptionalMsgHintText(uint8_t Index);
// Text cut at its end until it and "..." fit within MaxWidth (as Width measures); the text
// itself when it fits. Shortened tells which happened.
std::string ShortenToWidth(const std::string& Text, int32_t MaxWidth,
                           const std::function<int32_t(std::string_view)>& Width, bool& Shortened);

// The answers the list offers for a question, in button order: its buttons except Cancel
// and Help, and never Yes for opening a linked file (that question is always asked).
std::vector<TMessageButton> OptionalMsgAnswerChoices(uint8_t Index);
// The byte after the user unchecks a question: its remembered button when that is still a
// possible answer, else the first possible answer; bit 7 set.
uint8_t UncheckedOptionalAnswer(uint8_t Index, uint8_t Byte);
// The byte after the user picks an answer for a question that is not asked; Byte unchanged
// when the answer is not one of the choices.
uint8_t ChosenOptionalAnswer(uint8_t Index, uint8_t Byte, TMessageButton Button);
// A copy of stored answers made safe to show: 48 bytes, each remembered answer that is not
// one of its question's choices turned back into "ask".
std::vector<uint8_t> SanitizedOptionalAnswers(const std::vector<uint8_t>& Stored);

} // namespace mv
