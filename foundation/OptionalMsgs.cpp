/*
 * Keeps the wording of the optional questions and works out what a remembered answer byte becomes
 * when the user edits it. The question number ties everything together: it indexes the text table,
 * the stored answer bytes and the calls to IsRememberableAnswer, while a separate table turns a
 * list row into that number. Two text functions share one placeholder pass and differ just in how
 * they treat line breaks. Stored bytes pass through SanitizedOptionalAnswers before they are
 * shown, then through UncheckedOptionalAnswer or ChosenOptionalAnswer as the user edits them. The
 * functions keep no state and return new values, so the caller has to store the result.
 */
#include "foundation/OptionalMsgs.h"

namespace mv {

// The position of a text is its question number, and stored answers are kept by that same number.
// Inserting or removing an entry in the middle would therefore attach remembered answers to the
// wrong questions; an unused number keeps its place with an empty text, as 17 does. An entry
// missing at the end would be a null pointer, from which the functions below cannot build a
// string. The order of "%s" and "%d" within a text is also the order in which its values have to
// be supplied.
const char* const OptionalMsgTexts[OptionalMsgCount] = {
    // 0
    "File \"%s\" is used by another program. Make a copy?",
    // 1
    "You are trying to open \"%s\". This document is already being edited in "
    "Mervolin.\rDo you want to ignore all possible changes made to the currently open "
    "document and revert to the version of \"%s\" that was last saved on your hard drive?",
    // 2
    "\"%s\" contains formatting which will be lost as a result of converting to format "
    "\"%s\".%s\r\rPress \"Yes\" to save in format \"%s\".\rPress \"No\" to select "
    "another format.",
    // 3
    "Document \"%s\" has been edited by another application. Saving will discard all "
    "changes made to that document by the other application. Save document?",
    // 4
    "Mervolin has found Safe Copies (%d). Restore documents?",
    // 5
    "Your backup folder has reached its size limit. You can either delete some of the "
    "older backups, or increase the size of the current backup folder.\r\rClick \"Yes\" "
    "if you want Mervolin to automatically remove part of the older backups.\r\rClick "
    "\"No\" if you want to extend the backup folder size limit.\r\rClick \"Cancel\" if "
    "you want to review the Backup options, or remove backup files manually.",
    // 6
    "Document \"%s\" has been modified. Save changes?",
    // 7
    "You are about to apply new page settings to one or several sections ending with "
    "\"continuous\" section breaks. Such continuous sequences are always displayed using "
    "the same page settings. A change in the page settings of any such section will "
    "affect the whole sequence.\r\rPress \"Yes\" to apply the new page settings to the "
    "current continuous sequence of sections (%d sections will be affected).\r\rPress "
    "\"No\" to separate the selected section(s) with \"next page\" section breaks (other "
    "sections will not be affected by the new page settings).\r\rPress \"Cancel\" to "
    "return to the \"Page Settings\" dialog.",
    // 8
    "Mervolin has detected potential problems regarding the page size specified for this "
    "document. In order to print documents properly in two-sided mode, Mervolin needs to "
    "know the size of the paper sheets actually loaded in your printer tray.\r\rIf the "
    "format of the paper sheets in your printer tray and the document page size match, "
    "please click \"Ignore\".\r\rIf the format of the paper sheets in your printer tray "
    "and the document page size do not match, please click \"No\" to specify the size of "
    "the paper sheets actually loaded in your printer tray.",
    // 9
    "Style with name \"%s\" is absent from the document style list.\rAdd as new style to "
    "the document style list using the formatting of the selected text?",
    // 10
    "The \"%s\" font is absent from the System Font List. Use this font anyway?",
    // 11
    "Mervolin has put a large object to the clipboard. Leave this object available to "
    "other applications?",
    // 12
    "The Windows clipboard contains uncoded data copied from an encrypted document. Do "
    "you want to leave that data available to other applications?",
    // 13
    "You have just created an envelope with the following delivery "
    "address:\r\r%s\r\rThis address is absent from your Mervolin Address Book(s).\rWould "
    "you like to add it to one of your Address Books?",
    // 14
    "Mervolin has finished checking the current selection. Would you like to spellcheck "
    "the remainder of this document?",
    // 15
    "Opening %s\r\rSome files can contain viruses or otherwise be harmful to your "
    "computer.\rIt is important to be certain that this file is from a trustworthy "
    "source.\r\rWould you like to open this file?",
    // 16
    "Mervolin is removing a Table of Contents.\r\rWould you like the corresponding "
    "bookmarks to be removed too?",
    // 17
    "",
    // 18
    "The active document has envelope(s) attached. Would you like to print the attached "
    "envelope(s) too?",
    // 19
    "Mervolin has reached one end of the document.\rWould you like to relaunch searching "
    "from the other end of this document?",
    // 20
    "Do you want to remove this header/footer and use that of the previous section "
    "instead?",
    // 21
    "Are you sure that you want to delete the selected address(es)?",
    // 22
    "Are you sure that you want to delete the \"%s\" clip?",
    // 23
    "One or more margins are set outside the printable area of the default "
    "printer.\r\rIf you click \"Yes\", Mervolin will set minimal values for these "
    "margins, and return you to the \"Page Settings\" dialog.\r\rIf you click \"No\", "
    "the current margin values will be kept, and the \"Page Settings\" dialog will be "
    "closed.\r\rIf you click \"Cancel\", no change will be made to the current margin "
    "values and you will be returned to the \"Page Settings\" dialog.",
    // 24
    "The margins of section %d are set outside the printable area of your printer. "
    "Fragments of your document might not print correctly if you print it as "
    "is.\r\rClick \"Yes\" if you want Mervolin to print your document with additional "
    "scaling so that none of it gets cut off. Note that the page text and graphics will "
    "print with a slightly smaller size.\r\rClick \"No\" if you still want to print your "
    "document as is. Please bear in mind that some portions of your document might not "
    "print correctly.\r\rClick \"Cancel\" if you want to abort printing, and adjust your "
    "document margins manually.",
    // 25
    "One or more of your document page margins are too small for the current printing "
    "options. Fragments of your document might not print if you print it as is with the "
    "current printing options.\r\rClick \"Yes\" if you want Mervolin to print your "
    "document with additional scaling so that none of it gets cut off. Note that the "
    "page text and graphics will print with a slightly smaller size.\r\rClick \"No\" if "
    "you still want to print your document as is. Please bear in mind that some portions "
    "of your document might not print correctly.\r\rClick \"Cancel\" if you want to "
    "abort printing, and adjust your document margins manually.",
    // 26
    "The Mervolin hyphenation module is not installed. Please use the setup of Mervolin "
    "to install the hyphenation module.",
    // 27
    "Sorry but the Mervolin hyphenation module currently does not support the \"%s\" "
    "language.",
    // 28
    "Manual and Automatic hyphenation cannot be run concurrently. Automatic hyphenation "
    "will be switched off for this document if you choose to proceed with manual "
    "hyphenation.\r\rClick \"Yes\" if you still want to launch manual "
    "hyphenation.\r\rClick \"No\" to return to the hyphenation dialog.",
    // 29
    "Mervolin has finished checking the current selection. Would you like to spellcheck "
    "the remainder of this header/footer?",
    // 30
    "Mervolin has finished checking the body of this document. Would you like to "
    "spellcheck its headers and footers now?",
    // 31
    "Mervolin has finished checking the active header/footer. Would you like to "
    "spellcheck the other headers/footers of this document now?",
    // 32
    "The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you "
    "still want to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to "
    "choose a target from the existing bookmarks.",
    // 33
    "Mervolin is about to paste clipboard data into the Didido Vori.\r\rPress \"Yes\" if "
    "you want the clipboard data to be appended to the current Didido Vori "
    "contents.\r\rPress \"No\" if you want the clipboard data to be inserted into the "
    "Didido Vori at its current insertion point.",
    // 34
    "No calculable expression is currently selected in this document.\rWould you like "
    "Mervolin to try to detect, then select such an expression in the document?",
    // 35
    "A word of caution. You have associated the \"%s\" style with the highlighted list "
    "format. From now on, the list-formatting properties of the target style will "
    "automatically be used in combination with those of any other style(s) already "
    "associated with the chosen list format.\r\rOf course, you can use the top panel in "
    "this dialog to make changes to any level belonging to this list format. But be "
    "aware that such changes might affect other styles already associated with this list "
    "format.\r\rIf you want to adjust the list formatting options of the target style "
    "without affecting other related styles, you must first dissociate the target style "
    "from the highlighted list format. Use the dedicated buttons on the right (bottom "
    "half of this dialog).",
    // 36
    "File \"%s\" does not seem to be a valid text document in any of the formats "
    "supported by Mervolin. Would you still like to open it in Mervolin as a plain text "
    "document?",
    // 37
    "Mervolin has finished searching the selection.\rWould you like to search the "
    "remainder of this document?",
    // 38
    "One or several hyperlinks in this document are referring to bookmarks that no "
    "longer exist. Would you like Mervolin to select these hyperlinks?\r\rWhen they are "
    "selected, you can deactivate, or delete them all at one go.\r\rIf you want to deal "
    "with these hyperlinks one by one, do no forget to format the multiple selection in "
    "any suitable way first so that you do not lose track of the hyperlinks.",
    // 39
    "The Mervolin Viduz Irir feature needs Spellcheck-As-You-Type (Tools | Options > "
    "Spellcheck) to be active.\r\rDo you want to enable Spellcheck-As-You-Type?",
    // 40
    "Spellcheck-As-You-Type is required by the Mervolin Viduz Irir feature (Tools | "
    "Viduz Irir). Disabling Spellcheck-As-You-Type will also disable Viduz Irir.\r\rDo "
    "you still want to disable Spellcheck-As-You-Type?",
    // 41
    "Spellcheck-As-You-Type is now enabled. Would you like to also enable the Mervolin "
    "Viduz Irir feature (Tools | Viduz Irir)?",
    // 42
    "Are you sure that you want close this dialog without adding \"%s\" to the list?",
    // 43
    "The current selection includes several paragraphs with identical text. Would you "
    "like Mervolin to select all the duplicate items?",
    // 44
    "Currently, none of the document pages use this %s. Accordingly, it cannot be viewed "
    "or edited in the document window.\r\rTo view or edit this %s in the document "
    "window, please create the appropriate pages for Section %d, and try again. You "
    "might also need to adjust the settings at the bottom of the \"Section properties\" "
    "box.",
    // 45
    "The bookmark that you just renamed was the target of one or several hypertext links "
    "present in this document. As a consequence, these hyperlinks are now "
    "inoperative.\r\rWould you like Mervolin to update these hypertext links so that in "
    "the future they use the renamed bookmark as a target?",
    // 46
    "It seems that your sound card driver does not allow playing sounds in the so called "
    "asynchronous mode. Since you have sounds enabled for keystrokes in Mervolin, typed "
    "characters might appear on the screen with a delay.\r\rYou will have to disable "
    "part or all of the Mervolin background sounds.\r\rClick \"Yes\" to disable some of "
    "the keystroke sounds of Mervolin.\r\rClick \"Yes to All\" to disable all of the "
    "Mervolin background sounds.\r\rClick \"No\" if you do not want to disable any "
    "sounds in Mervolin.\r\rNote that you can always re-enable any sound in Mervolin "
    "through the \"Tools | Sounds...\" menu command of Mervolin.",
    // 47
    "The home folder of Mervolin contains unregistered spellcheckers for the following "
    "language(s):\r%s\r\rWould you like to register them now, so that Mervolin can "
    "spellcheck matching texts?",
};

// Maps a list row to a question number: row 2 shows question 36, so a row must go through this
// table before it is used as an index into texts or answers. Each number from 0 to 47 except 17
// appears exactly once. A new question needs an entry here and a higher OptionalMsgListCount as
// well as its text, otherwise it can be asked but never appears in the list.
const uint8_t OptionalMsgDisplayOrder[OptionalMsgListCount] = {
    0,  3,  36, 4,  1,  2,  5,  6,  25, 24, 23, 7,  18, 8,  15, 32, 38, 45, 16, 35, 9,  10, 12, 11,
    33, 22, 19, 37, 14, 29, 30, 31, 39, 40, 41, 47, 26, 27, 28, 13, 21, 20, 44, 42, 34, 43, 46};

namespace {

// Makes one pass over the text and builds a new string, so replaced text is not scanned again.
// Just "%s" and "%d" count as placeholders; a "%" before another character is copied as it stands.
// For example, "Section %d of %s" becomes "Section # of ###".
std::string ReplacePlaceholders(std::string s, bool breaksToBlanks) {
    std::string out;
    // An estimate only: "%s" grows by one character and "%d" shrinks by one, so the result may be
    // slightly longer or shorter than the source.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The length test comes before the look at the next character, so a "%" at the very end of
        // the text falls through and is copied as an ordinary character.
        if (s[i] == '%' && i + 1 < s.size() && (s[i + 1] == 's' || s[i + 1] == 'd')) {
            out += s[i + 1] == 's' ? "###" : "#";
            // Together with the step of the loop this passes over both characters of the
            // placeholder. Without it the letter would be copied too, giving "###s".
            ++i;
        } else if (s[i] == '\r' && breaksToBlanks) {
            // Each break gives one blank and runs are not merged, so the "\r\r" between two
            // paragraphs becomes two blanks in the list item.
            out += ' ';
        } else {
            // Also takes the "\r" characters when breaks are to be kept, which is how the hint
            // text retains its paragraphs.
            out += s[i];
        }
    }
    return out;
}

} // namespace

// An index beyond the table gives an empty string, and so does question 17, whose text is empty; a
// caller cannot tell the two cases apart from the result.
std::string OptionalMsgListText(uint8_t Index) {
    // A uint8_t can hold up to 255 while the table ends at OptionalMsgCount, so the index is
    // checked before the array is read.
    if (Index >= OptionalMsgCount) return {};
    // Question 4, for instance, comes out as "Mervolin has found Safe Copies (#). Restore
    // documents?".
    return ReplacePlaceholders(OptionalMsgTexts[Index], true);
}

// Uses the same pass as the list text with breaks left in, so list item and hint show identical
// placeholders. In question 13 the address appears as "###" on a paragraph of its own.
std::string OptionalMsgHintText(uint8_t Index) {
    if (Index >= OptionalMsgCount) return {};
    return ReplacePlaceholders(OptionalMsgTexts[Index], false);
}

// Drops one byte at a time from the end and measures again, so Width may be called many times for
// a long text. With a Width that counts characters and a MaxWidth of 6, "Document" is cut down to
// "Doc...".
std::string ShortenToWidth(const std::string& Text, int32_t MaxWidth,
                           const std::function<int32_t(std::string_view)>& Width, bool& Shortened) {
    // Set before the early return so that the caller's variable is defined on both ways out.
    Shortened = false;
    // Calling an empty std::function would throw, so without a measuring function the text is
    // returned whole and reported as not shortened.
    if (!Width || Width(Text) <= MaxWidth) return Text;
    Shortened = true;
    std::string s = Text;
    // The dots are measured together with the text, because they have to fit as well. The test for
    // an empty string ends the loop when even the dots are too wide; the result is then "..."
    // although it exceeds MaxWidth.
    while (!s.empty() && Width(s + "...") > MaxWidth)
        s.pop_back();
    return s + "...";
}

// Asks IsRememberableAnswer about each button in turn, so the rule for what may be remembered
// stays in one place. The result is in ascending button order, which makes its first element the
// fallback used by UncheckedOptionalAnswer. It is empty when the question has no answer that may
// be remembered.
std::vector<TMessageButton> OptionalMsgAnswerChoices(uint8_t Index) {
    std::vector<TMessageButton> out;
    for (int b = 0; b < MessageButtonCount; ++b)
        if (IsRememberableAnswer(Index, TMessageButton(b))) out.push_back(TMessageButton(b));
    return out;
}

// Keeps the button that an asked question still carries in its low bits, if it is valid. With byte
// 0x06 and button 6 allowed the result is 0x86; if 6 is not allowed and the first choice is button
// 1, the result is 0x81.
uint8_t UncheckedOptionalAnswer(uint8_t Index, uint8_t Byte) {
    // Bit 7 is removed first, because IsRememberableAnswer expects a bare button number and the
    // incoming byte may or may not have the flag set.
    uint8_t button = Byte & 0x7F;
    if (!IsRememberableAnswer(Index, TMessageButton(button))) {
        const std::vector<TMessageButton> choices = OptionalMsgAnswerChoices(Index);
        // The list may be empty, and front() on an empty vector is undefined, hence the test.
        if (!choices.empty()) button = choices.front();
    }
    return uint8_t(button | 0x80);
}

// An accepted button replaces the whole old byte and sets bit 7, so button 2 gives 0x82. A refused
// one leaves the byte as it was, including its bit 7, so the question does not change between
// asked and not asked.
uint8_t ChosenOptionalAnswer(uint8_t Index, uint8_t Byte, TMessageButton Button) {
    return IsRememberableAnswer(Index, Button) ? uint8_t(Button | 0x80) : Byte;
}

// Starts from zeros, meaning "ask", and copies in just the bytes that pass, so a rejected or
// absent answer needs no handling of its own. A list of three bytes comes back with its other 45
// positions zero, and bytes beyond OptionalMsgCount are dropped.
std::vector<uint8_t> SanitizedOptionalAnswers(const std::vector<uint8_t>& Stored) {
    std::vector<uint8_t> out(OptionalMsgCount, 0);
    // Both limits are needed: the stored list may be shorter than the table, as well as longer.
    for (int i = 0; i < OptionalMsgCount && size_t(i) < Stored.size(); ++i) {
        const uint8_t b = Stored[size_t(i)];
        // A byte without bit 7 is copied without checking its button. The question is asked
        // anyway, and UncheckedOptionalAnswer checks the button when the user unchecks it.
        if (!(b & 0x80) || IsRememberableAnswer(uint8_t(i), TMessageButton(b & 0x7F)))
            out[size_t(i)] = b;
    }
    return out;
}

} // namespace mv
