// Command identifiers: every user action of the program is one of these numbers. Menu items
// carry them in their Tag, toolbar buttons and hot keys map to them, and the command manager
// dispatches them by range to one handler module per range. The list sits here, below every
// layer, so that a lower layer that runs a command (the document leaving header/footer
// editing, the ruler opening a dialog) names it rather than writing its number.
#pragma once

#include <cstdint>

namespace mv {

// The whole list of command identifiers, in ascending order: X(Name, Identifier).
// Context-menu headers, generated list markers inside ranges and the "More buttons" button are
// not commands and are declared further below.
// clang-format off
#define MV_COMMAND_IDS(X) \
    /* File, tools and options (100-2999) */ \
    X(cmNewDocument, 100) \
    X(cmNewDocumentFromTemplate, 105) \
    X(cmOpenDocument, 120) \
    X(cmViewBackups, 122) \
    X(cmBackupOptions, 123) \
    X(cmDocumentTemplates, 125) \
    X(cmClose, 140) \
    X(cmCloseAll, 160) \
    X(cmSaveDocument, 180) \
    X(cmSaveDocumentAs, 200) \
    X(cmSaveDocumentAsZip, 202) \
    X(cmSaveCopyAs, 203) \
    X(cmSaveDocumentAsTemplate, 205) \
    X(cmSaveAllDocuments, 220) \
    X(cmSaveAllDocumentsAsZip, 225) \
    X(cmSaveAsWebPage, 230) \
    X(cmSaveAsEBook, 231) \
    X(cmBatchConversion, 233) \
    X(cmSaveToBackups, 235) \
    X(cmDocumentProperties, 240) \
    X(cmPageSettings, 260) \
    X(cmChangePageOrientation, 265) \
    X(cmPrintDocument, 280) \
    X(cmPrintPreview, 290) \
    X(cmSendDocumentByEmail, 300) \
    X(cmSendDocumentByEmailZipped, 305) \
    X(cmSendAllDocumentsByEmail, 320) \
    X(cmSendAllDocumentsByEmailZipped, 325) \
    X(cmRecentDocsRemoveObsolete, 340) \
    X(cmRecentDocsRemoveAll, 343) \
    X(cmInsertedFilesRemoveObsolete, 345) \
    X(cmInsertedFilesRemoveAll, 346) \
    X(cmInsertedPicsRemoveObsolete, 349) \
    X(cmInsertedPicsRemoveAll, 350) \
    X(cmFolderHistoryRemoveObsolete, 351) \
    X(cmFolderHistoryRemoveAll, 352) \
    X(cmClearClipboardHistory, 355) \
    X(cmExit, 360) \
    X(cmWordCount, 600) \
    X(cmCustomizeMenus, 635) \
    X(cmOptions, 640) \
    X(cmSoundSettings, 641) \
    X(cmHotKeysDialog, 642) \
    X(cmDocumentFormatsAndTemplates, 643) \
    X(cmCustomizeStatusBar, 644) \
    X(cmFileAssociations, 650) \
    X(cmCreatePersonalSettings, 660) \
    X(cmToolNone, 700) \
    X(cmToolEasyHand, 701) \
    X(cmToolFormatBrush, 702) \
    X(cmToolMagnifyingGlass, 703) \
    X(cmToolHighlight, 704) \
    X(cmToolFontColor, 705) \
    X(cmToolPickFormat, 706) \
    X(cmToolSwitchGlassHand, 750) \
    X(cmSpellcheck, 800) \
    X(cmNoSpellingSuggestions, 810) \
    X(cmNoSpellchecker, 811) \
    X(cmSpellIgnoreAll, 813) \
    X(cmSpellClearIgnored, 814) \
    X(cmSpellAddToDictionary, 816) \
    X(cmSpellEditDictionary, 817) \
    X(cmSpellMoreAutocorrect, 819) \
    X(cmSpellcheckFromWord, 822) \
    X(cmSpellcheckAsYouType, 825) \
    X(cmUnderlineMisspellings, 828) \
    X(cmSpellMoreOptions, 831) \
    X(cmDeleteDoubledWord, 840) \
    X(cmShowNextMisspelling, 845) \
    X(cmAutoCorrect, 850) \
    X(cmAutocorrectOptions, 860) \
    X(cmViduzIrir, 863) \
    X(cmAddToViduzIrir, 864) \
    X(cmHyphenation, 870) \
    X(cmAutomaticHyphenation, 875) \
    X(cmThesaurus, 880) \
    X(cmOverusedWords, 890) \
    X(cmNewRtfDocument, 1000) \
    X(cmNewDocDocument, 1001) \
    X(cmNewDocxDocument, 1002) \
    X(cmNewEncryptedDocument, 1004) \
    X(cmNewTextDocument, 1006) \
    X(cmEnvelopes, 1200) \
    X(cmFavoritesSubmenu, 1245) \
    X(cmFavoritesList, 1250) \
    X(cmAddToFavorites, 1260) \
    X(cmOrganizeFavorites, 1270) \
    X(cmRecentDocsList, 1300) \
    X(cmDocProjectCommands, 1310) \
    X(cmNewDocProject, 1311) \
    X(cmOpenDocProject, 1312) \
    X(cmSaveDocProject, 1313) \
    X(cmSaveDocProjectAs, 1314) \
    X(cmCloseDocProject, 1315) \
    X(cmResetWritingStats, 1400) \
    X(cmResetAllWritingStats, 1401) \
    /* Edit and insert, go-to, bookmarks, hyperlinks, fields, notes, clips (3000-5999) */ \
    X(cmInsertParagraphEndMark, 3000) \
    X(cmInsertLineBreak, 3001) \
    X(cmInsertPageBreak, 3002) \
    X(cmInsertTab, 3003) \
    X(cmInsertCopyright, 3004) \
    X(cmInsertRegistered, 3005) \
    X(cmInsertTrademark, 3006) \
    X(cmInsertNonbreakingSpace, 3007) \
    X(cmInsertNonbreakingHyphen, 3008) \
    X(cmInsertOptionalHyphen, 3009) \
    X(cmInsertEllipsis, 3010) \
    X(cmInsertLongDash, 3011) \
    X(cmInsertShortDash, 3012) \
    X(cmInsertApostrophe, 3013) \
    X(cmInsertLeftQuote, 3014) \
    X(cmInsertRightQuote, 3015) \
    X(cmInsertLeftDoubleQuote, 3016) \
    X(cmInsertRightDoubleQuote, 3017) \
    X(cmInsertLeftFrenchQuote, 3018) \
    X(cmInsertRightFrenchQuote, 3019) \
    X(cmInsertLeftGermanQuote, 3020) \
    X(cmInsertRightGermanQuote, 3021) \
    X(cmInsertColumnBreak, 3022) \
    X(cmInsertSectionSign, 3023) \
    X(cmInsertParagraphSign, 3024) \
    X(cmInsertEmSpace, 3025) \
    X(cmInsertEnSpace, 3026) \
    X(cmInsertQuarterEmSpace, 3027) \
    X(cmInsertSectionBreakContinuous, 3080) \
    X(cmInsertSectionBreakNextPage, 3081) \
    X(cmInsertSectionBreakEvenPage, 3082) \
    X(cmInsertSectionBreakOddPage, 3083) \
    X(cmDelete, 3200) \
    X(cmDeleteBackspace, 3220) \
    X(cmDeletePreviousWord, 3240) \
    X(cmDeleteNextWord, 3260) \
    X(cmDeleteCurrentLine, 3280) \
    X(cmDeleteToBeginningOfLine, 3300) \
    X(cmDeleteToEndOfLine, 3320) \
    X(cmCopy, 3340) \
    X(cmCopyAsHtml, 3345) \
    X(cmPaste, 3360) \
    X(cmPasteAsEnvironment, 3380) \
    X(cmPasteSpecial, 3400) \
    X(cmCut, 3420) \
    X(cmAppendToDididoVori, 3440) \
    X(cmCutToDididoVori, 3445) \
    X(cmEmptyDididoVori, 3460) \
    X(cmPasteFromDididoVori, 3480) \
    X(cmDididoVoriCollectsClipboardData, 3485) \
    X(cmDididoVoriCollectsPlainText, 3486) \
    X(cmDuplicateSelection, 3500) \
    X(cmCopyAllFormatting, 3510) \
    X(cmPasteAllFormatting, 3511) \
    X(cmDateAndTime, 3520) \
    X(cmInsertCurrentDate, 3540) \
    X(cmInsertCurrentTime, 3560) \
    X(cmInsertPageNumber, 3570) \
    X(cmInsertNumberOfPages, 3571) \
    X(cmInsertSymbol, 3580) \
    X(cmInsertPicture, 3600) \
    X(cmClipartGallery, 3605) \
    X(cmInsertFile, 3620) \
    X(cmInsertField, 3630) \
    X(cmFind, 3640) \
    X(cmReplace, 3641) \
    X(cmFindNext, 3645) \
    X(cmReplaceNext, 3646) \
    X(cmRedoLastFindReplaceOperation, 3647) \
    X(cmReplaceAll, 3648) \
    X(cmContinueReplaceAll, 3649) \
    X(cmSaveSelectionAs, 3680) \
    X(cmSavePictureAs, 3700) \
    X(cmToggleInsertOverwrite, 3720) \
    X(cmSelectAll, 3740) \
    X(cmSelectCurrentWord, 3760) \
    X(cmSelectCurrentLine, 3780) \
    X(cmSelectCurrentSentence, 3785) \
    X(cmSelectCurrentParagraph, 3800) \
    X(cmSelectCurrentPage, 3805) \
    X(cmSelectCurrentSection, 3810) \
    X(cmGoToLastModification, 3820) \
    X(cmUndo, 3840) \
    X(cmRedo, 3860) \
    X(cmUndoAll, 3880) \
    X(cmRedoAll, 3900) \
    X(cmJoinParagraphs, 3920) \
    X(cmSplitParagraphs, 3925) \
    X(cmSortParagraphsAscending, 3930) \
    X(cmSortParagraphsDescending, 3931) \
    X(cmMoveParagraphsUp, 3935) \
    X(cmMoveParagraphsDown, 3936) \
    X(cmConvertToNextKeyboardLayout, 3940) \
    X(cmConvertBetweenKeyboardLayouts, 3960) \
    X(cmUppercase, 3980) \
    X(cmLowercase, 4000) \
    X(cmInvertCapitals, 4020) \
    X(cmChangeTextCaseSentences, 4025) \
    X(cmChangeTextCaseHeadings, 4030) \
    X(cmCalculate, 4120) \
    X(cmCenterDocumentHorizontally, 4220) \
    X(cmGoToPreviousPage, 4225) \
    X(cmGoToNextPage, 4226) \
    X(cmGoTo, 4500) \
    X(cmPreviousBookmark, 4510) \
    X(cmNextBookmark, 4511) \
    X(cmGoToBookmark, 4530) \
    X(cmNewBookmark, 4531) \
    X(cmRenameBookmark, 4532) \
    X(cmDeleteBookmark, 4533) \
    X(cmSortBookmarksByName, 4534) \
    X(cmSortBookmarksByLocation, 4535) \
    X(cmLinkSelectionToBookmark, 4536) \
    X(cmInsertHyperlink, 4540) \
    X(cmHyperlinkEdit, 4541) \
    X(cmHyperlinkOpen, 4545) \
    X(cmHyperlinkBack, 4546) \
    X(cmHyperlinkForward, 4547) \
    X(cmHyperlinkSelect, 4550) \
    X(cmHyperlinkCopy, 4555) \
    X(cmHyperlinkDeactivate, 4560) \
    X(cmHyperlinkConvertToUrl, 4561) \
    X(cmHyperlinkDelete, 4565) \
    X(cmTableOfContents, 4600) \
    X(cmTocUpdateEntireTable, 4620) \
    X(cmTocUpdatePageNumbers, 4630) \
    X(cmTocSelect, 4640) \
    X(cmTocCopy, 4645) \
    X(cmTocConvertToText, 4650) \
    X(cmTocDelete, 4655) \
    X(cmFieldUpdate, 4900) \
    X(cmFieldSelect, 4910) \
    X(cmFieldCopy, 4915) \
    X(cmFieldConvertToText, 4920) \
    X(cmFieldDelete, 4925) \
    X(cmFieldModifyProperties, 4930) \
    X(cmUpdateFields, 5000) \
    X(cmFootnote, 5050) \
    X(cmInsertAutoFootnote, 5051) \
    X(cmInsertAutoEndnote, 5052) \
    X(cmNoteGoToFootnote, 5055) \
    X(cmNoteGoToEndnote, 5056) \
    X(cmNoteConvertToEndnote, 5057) \
    X(cmNoteConvertToFootnote, 5058) \
    X(cmSwapFootnotesAndEndnotes, 5059) \
    X(cmGoToFootnoteReference, 5060) \
    X(cmGoToEndnoteReference, 5061) \
    X(cmNoteDelete, 5062) \
    X(cmGoToFootnote, 5065) \
    X(cmGoToEndnote, 5066) \
    X(cmPreviousFootnote, 5067) \
    X(cmNextFootnote, 5068) \
    X(cmPreviousEndnote, 5069) \
    X(cmNextEndnote, 5070) \
    X(cmInsertAddresses, 5100) \
    X(cmAddressBooks, 5105) \
    X(cmInsertClip, 5200) \
    X(cmDeleteClip, 5205) \
    X(cmEditClip, 5210) \
    X(cmRenameClip, 5212) \
    X(cmCopyClipToClipboard, 5213) \
    X(cmClipLibraryOptions, 5215) \
    X(cmAddToClipLibrary, 5250) \
    /* View (6000-8999) */ \
    X(cmSpecialSymbols, 6000) \
    X(cmPageMarginBorders, 6020) \
    X(cmToolbarOptions, 6030) \
    X(cmToolbarStandard, 6040) \
    X(cmToolbarFormatting, 6041) \
    X(cmToolbarExtended, 6042) \
    X(cmHorizontalRuler, 6060) \
    X(cmVerticalRuler, 6065) \
    X(cmHorizontalScrollbar, 6080) \
    X(cmVerticalScrollbar, 6081) \
    X(cmVertScrollTop, 6086) \
    X(cmVertScrollBottom, 6087) \
    X(cmDocumentBar, 6100) \
    X(cmDocBarTop, 6121) \
    X(cmDocBarBottom, 6122) \
    X(cmDocBarLeft, 6123) \
    X(cmDocBarRight, 6124) \
    X(cmDocBarFlatButtons, 6130) \
    X(cmDocBarFileExtensions, 6131) \
    X(cmStatusBar, 6140) \
    X(cmOpenZoomListBox, 6160) \
    X(cmZoomPageWidth, 6170) \
    X(cmZoomTextWidth, 6171) \
    X(cmZoomWholePage, 6172) \
    X(cmZoomTwoPages, 6173) \
    X(cmZoom100, 6174) \
    X(cmZoomOut10, 6195) \
    X(cmZoomIn10, 6196) \
    X(cmCustomizeToolbars, 6220) \
    X(cmLargeButtons, 6250) \
    X(cmSwitchToolbars, 6263) \
    X(cmDropDownMenus, 6270) \
    X(cmComboBoxHints, 6280) \
    X(cmDididoVoriWindow, 6400) \
    X(cmControlBoard, 6500) \
    X(cmDocMapLevels1, 6520) \
    X(cmDocMapLevels2, 6521) \
    X(cmDocMapLevels3, 6522) \
    X(cmDocMapLevels4, 6523) \
    X(cmDocMapLevels5, 6524) \
    X(cmDocMapLevels6, 6525) \
    X(cmDocMapLevels7, 6526) \
    X(cmDocMapLevels8, 6527) \
    X(cmDocMapLevelsAll, 6528) \
    X(cmDocMapExpandAll, 6550) \
    X(cmDocMapCollapseAll, 6551) \
    X(cmDocMapFontLargest, 6560) \
    X(cmDocMapFontLarger, 6561) \
    X(cmDocMapFontMedium, 6562) \
    X(cmDocMapFontSmaller, 6563) \
    X(cmDocMapFontSmallest, 6564) \
    X(cmDocMapDeleteHeadings, 6570) \
    X(cmDocMapDeleteHeadingsAndBody, 6571) \
    X(cmDocMapHeadingsToBody, 6575) \
    X(cmDocMapSelectHeadings, 6580) \
    X(cmDocMapSelectHeadingsAndBody, 6581) \
    X(cmDocMapPromoteHeadings, 6582) \
    X(cmDocMapDemoteHeadings, 6583) \
    X(cmDocMapToClipboard, 6585) \
    X(cmFullScreen, 7000) \
    X(cmHeaderFooter, 7200) \
    X(cmShowHideDocumentText, 7300) \
    X(cmSameAsPrevious, 7340) \
    X(cmSwitchBetweenHeaderAndFooter, 7350) \
    X(cmPreviousHeaderFooter, 7400) \
    X(cmNextHeaderFooter, 7401) \
    X(cmShowMoreSelections, 8050) \
    X(cmDraftView, 8100) \
    X(cmPrintLayoutView, 8101) \
    /* Paragraph, style and list (9000-11999) */ \
    X(cmParagraphFormat, 9000) \
    X(cmFindParagraphFormat, 9001) \
    X(cmReplaceParagraphFormat, 9002) \
    X(cmCopyParagraphFormat, 9020) \
    X(cmPasteParagraphFormat, 9040) \
    X(cmOpenStyleBox, 9060) \
    X(cmLeftAlign, 9080) \
    X(cmCenteredAlign, 9081) \
    X(cmRightAlign, 9082) \
    X(cmJustifiedAlign, 9083) \
    X(cmIncreaseLeftIndent, 9100) \
    X(cmDecreaseLeftIndent, 9120) \
    X(cmIncreaseFirstLineOutdent, 9140) \
    X(cmDecreaseFirstLineOutdent, 9160) \
    X(cmAddRemoveFirstLineIndent, 9170) \
    X(cmSingleLineSpacing, 9180) \
    X(cmOneAndHalfLineSpacing, 9200) \
    X(cmDoubleLineSpacing, 9220) \
    X(cmAddRemoveSpacingBeforeParagraph, 9240) \
    X(cmAddRemoveSpacingAfterParagraph, 9243) \
    X(cmAddRemoveSpacingBeforeAndAfterParagraph, 9246) \
    X(cmDecreaseSpacingBeforeParagraph, 9250) \
    X(cmIncreaseSpacingBeforeParagraph, 9251) \
    X(cmDecreaseSpacingAfterParagraph, 9255) \
    X(cmIncreaseSpacingAfterParagraph, 9256) \
    X(cmResetParagraphFormat, 9260) \
    X(cmKeepWithNextParagraph, 9270) \
    X(cmKeepParagraphLinesTogether, 9271) \
    X(cmPageBreakBeforeParagraph, 9272) \
    X(cmTabs, 9280) \
    X(cmStyle, 9300) \
    X(cmFindStyle, 9301) \
    X(cmReplaceStyle, 9302) \
    X(cmUpdateStyle, 9310) \
    X(cmList, 9315) \
    X(cmBullets, 9320) \
    X(cmNumbering, 9321) \
    X(cmOutlineList, 9322) \
    X(cmSelectListInDocument, 9330) \
    X(cmIncludeSelectionInList, 9331) \
    X(cmNewListFormatForSelection, 9332) \
    X(cmApplyListTemplateAsNewList, 9333) \
    X(cmEditHighlightedList, 9334) \
    X(cmRemoveHighlightedList, 9335) \
    X(cmPromoteListItem, 9340) \
    X(cmDemoteListItem, 9341) \
    X(cmStartNewList, 9350) \
    X(cmResumePreviousList, 9351) \
    X(cmSelectWholeList, 9360) \
    X(cmSelectListLevel, 9361) \
    X(cmDecreaseBulletNumberSize, 9370) \
    X(cmIncreaseBulletNumberSize, 9371) \
    X(cmGalleryAddList, 9500) \
    X(cmGalleryLoadList, 9501) \
    X(cmGalleryNewList, 9502) \
    X(cmGalleryEditList, 9503) \
    X(cmGalleryDeleteList, 9504) \
    X(cmGalleryMoveLeft, 9505) \
    X(cmGalleryMoveRight, 9506) \
    X(cmGallerySetDefault, 9507) \
    X(cmGalleryRestoreDefaults, 9508) \
    X(cmGalleryAssociateStyle, 9520) \
    X(cmGalleryDissociateStyle, 9521) \
    X(cmChooseBulletSymbol, 9530) \
    X(cmChooseBulletPicture, 9531) \
    X(cmSendBulletPictureToClipboard, 9532) \
    X(cmEditListFormat, 9534) \
    X(cmRemoveBulletsNumbers, 9535) \
    X(cmNewStyle, 9600) \
    X(cmModifyStyle, 9601) \
    X(cmUpdateHighlightedStyle, 9609) \
    X(cmDeleteStyle, 9610) \
    X(cmApplyHighlightedStyle, 9615) \
    X(cmSelectStyleParagraphs, 9620) \
    X(cmImportStyles, 9625) \
    /* Font and character (12000-14999) */ \
    X(cmFontFormat, 12000) \
    X(cmFindFontFormat, 12001) \
    X(cmReplaceFontFormat, 12002) \
    X(cmCopyFontFormat, 12020) \
    X(cmPasteFontFormat, 12040) \
    X(cmOpenFontBox, 12060) \
    X(cmOpenFontSizeBox, 12080) \
    X(cmSymbolFont, 12100) \
    X(cmBold, 12120) \
    X(cmItalic, 12140) \
    X(cmUnderlineColor, 12150) \
    X(cmUnderline, 12160) \
    X(cmWordUnderline, 12161) \
    X(cmDoubleUnderline, 12162) \
    X(cmDottedUnderline, 12163) \
    X(cmDashUnderline, 12164) \
    X(cmDashDotUnderline, 12165) \
    X(cmWaveUnderline, 12166) \
    X(cmLongDashUnderline, 12167) \
    X(cmDoubleWaveUnderline, 12168) \
    X(cmStrikeout, 12170) \
    X(cmDoubleStrikeout, 12171) \
    X(cmSuperscript, 12180) \
    X(cmSubscript, 12200) \
    X(cmSmallCaps, 12210) \
    X(cmAllCaps, 12215) \
    X(cmShrinkFontSize, 12220) \
    X(cmGrowFontSize, 12240) \
    X(cmShrinkFontSizePredefined, 12260) \
    X(cmGrowFontSizePredefined, 12280) \
    X(cmTextShadow, 12285) \
    X(cmProportionalFontScaling, 12300) \
    X(cmShrinkPageCount, 12310) \
    X(cmResetFontFormat, 12320) \
    X(cmCompressText, 12340) \
    X(cmExpandText, 12360) \
    X(cmOffsetUp, 12380) \
    X(cmOffsetDown, 12400) \
    X(cmLanguage, 12440) \
    X(cmFindLanguage, 12441) \
    X(cmReplaceLanguage, 12442) \
    X(cmDefaultLanguage, 12445) \
    X(cmApplyHighlight, 12500) \
    X(cmApplyFontColor, 12520) \
    X(cmClearLanguageHistory, 12600) \
    /* Pictures, templates, sections, page numbering, Format Palette (15000-17999) */ \
    X(cmPictureFormat, 15000) \
    X(cmReduceColors2, 15050) \
    X(cmReduceColors4, 15051) \
    X(cmReduceColors8, 15052) \
    X(cmReduceColors16, 15053) \
    X(cmReduceColors32, 15054) \
    X(cmReduceColors64, 15055) \
    X(cmReduceColors128, 15056) \
    X(cmReduceColors256, 15057) \
    X(cmApplyDocumentTemplate, 15500) \
    X(cmApplyBrushFormat, 15550) \
    X(cmColumns, 15600) \
    X(cmSectionBreakContinuous, 15650) \
    X(cmSectionBreakNextPage, 15651) \
    X(cmSectionBreakEvenPage, 15652) \
    X(cmSectionBreakOddPage, 15653) \
    X(cmGoToHighlightedSection, 15660) \
    X(cmSelectHighlightedSection, 15661) \
    X(cmMergeWithPreviousSection, 15662) \
    X(cmMergeWithNextSection, 15663) \
    X(cmDeleteSection, 15664) \
    X(cmInsertSectionBreak, 15670) \
    X(cmPageNumberingFormat, 15700) \
    X(cmInsertPageNumbers, 15750) \
    X(cmPaletteAddFormat, 15800) \
    X(cmPaletteEditFormat, 15810) \
    X(cmPaletteEditFont, 15811) \
    X(cmPaletteEditParagraph, 15812) \
    X(cmPaletteEditName, 15813) \
    X(cmPaletteEditHotKey, 15814) \
    X(cmPaletteDeleteFormat, 15820) \
    X(cmPaletteRestoreDefaults, 15825) \
    X(cmPaletteApply, 15830) \
    /* Window (90000-92999) */ \
    X(cmCascade, 90000) \
    X(cmTileHorizontal, 90020) \
    X(cmTileVertical, 90040) \
    X(cmMinimizeAll, 90060) \
    X(cmUndoMinimizeAll, 90080) \
    X(cmActivateDocument, 90100) \
    X(cmActivateDocument1, 90105) \
    X(cmActivateDocument2, 90106) \
    X(cmActivateDocument3, 90107) \
    X(cmActivateDocument4, 90108) \
    X(cmActivateDocument5, 90109) \
    X(cmActivateDocument6, 90110) \
    X(cmActivateDocument7, 90111) \
    X(cmActivateDocument8, 90112) \
    X(cmActivateDocument9, 90113) \
    X(cmMinimizeToTray, 90120) \
    X(cmRestoreFromTray, 90140) \
    X(cmDocWindowNormal, 90160) \
    X(cmDocWindowMinimized, 90161) \
    X(cmDocWindowMaximized, 90162) \
    X(cmWindowList, 90300) \
    X(cmSideBySide, 90400) \
    X(cmSideBySideSyncScroll, 90401) \
    X(cmSideBySideHorizontal, 90402) \
    X(cmSideBySideVertical, 90403) \
    X(cmSideBySideRestore, 90405) \
    X(cmSideBySideSwap, 90406) \
    /* Help (100000-102999) */ \
    X(cmHelpContents, 100000) \
    X(cmHelpIndex, 100020) \
    X(cmHelpHowToUse, 100060) \
    X(cmHelpHotKeys, 100070) \
    X(cmHelpSupport, 100090) \
    X(cmTips, 101100) \
    X(cmWebSite, 101120) \
    X(cmCheckForUpdates, 101210) \
    X(cmAbout, 101220) \
    /* With a parameter (ExecuteWithParam) (200000-214999) */ \
    X(cmOpenDocuments, 200500) \
    X(cmAddFavorite, 200600) \
    X(cmOpenLinkTarget, 202500) \
    X(cmPasteFormat, 203500) \
    X(cmGoToTarget, 203600) \
    X(cmConvertKeyboardLayout, 204000) \
    X(cmInsertPictures, 204500) \
    X(cmSetZoom, 206100) \
    X(cmZoomAtPoint, 206200) \
    X(cmApplyStyle, 209050) \
    X(cmTabsAt, 209100) \
    X(cmOutlineLevel, 209150) \
    X(cmFontName, 212100) \
    X(cmFontSize, 212200) \
    X(cmSetFontColor, 212300) \
    X(cmUnderlineKind, 212400) \
    X(cmSetUnderlineColor, 212500)
// clang-format on

enum TCommandId : int32_t {
// Writes the number out for each enumerator, so adding or removing a list entry does not renumber
// the ones after it. Gaps between the numbers leave room for new commands.
#define MV_COMMAND_ENUM(Name, Id) Name = Id,
    // The same list is expanded again into AllCommandIds, so a command added once to
    // MV_COMMAND_IDS appears in both. The list is a single macro: each line but the last needs its
    // trailing backslash, and notes inside it must be block comments, because a line comment would
    // swallow the joined lines that follow. Two entries with the same number would compile here,
    // so keeping numbers unique and ascending is up to the editor of the list.
    MV_COMMAND_IDS(MV_COMMAND_ENUM)
#undef MV_COMMAND_ENUM
};

// Every identifier of MV_COMMAND_IDS, ascending.
inline constexpr int32_t AllCommandIds[] = {
#define MV_COMMAND_VALUE(Name, Id) Id,
    MV_COMMAND_IDS(MV_COMMAND_VALUE)
#undef MV_COMMAND_VALUE
};

// Identifiers inside the ranges that carry no hint or caption of their own.
enum : int32_t {
    // Ends of the generated lists in menus (favourites, recent documents, window list).
    cmFavoritesListEnd = 1251,
    // Directly follows cmRecentDocsList, 1300, which marks the start. Being outside
    // MV_COMMAND_IDS, it does not show up in AllCommandIds, yet CommandRangeOf still places it in
    // the File range.
    cmRecentDocsListEnd = 1301,
    // Pairs with cmWindowList, 90300, in the same way and lies in the Window range.
    cmWindowListEnd = 90301,
    // Insert the date or time in format N of the language's format list (N = id - first).
    cmInsertDateFormatFirst = 4260,
    // Inclusive, so there is room for 41 formats, N from 0 to 40: 4265 stands for format 5. The
    // list has no command between 4226 and 4500, which keeps these numbers free; a new edit
    // command must not be placed among them.
    cmInsertDateFormatLast = 4300,
    // Document bar alignment: id - cmDocBarAlignFirst is the option value.
    cmDocBarAlignFirst = 6120,
    // Inclusive, giving option values 0 to 5. Four of the numbers are also named commands:
    // cmDocBarTop, 6121, is value 1, cmDocBarBottom 2, cmDocBarLeft 3 and cmDocBarRight 4.
    // Renumbering any of them would change the option value it stands for.
    cmDocBarAlignLast = 6125,
    // Help topics: every identifier of this range opens the help topic of the same number.
    cmHelpTopicFirst = 100060,
    // The span covers the listed commands cmHelpHowToUse, cmHelpHotKeys and cmHelpSupport.
    // cmHelpContents and cmHelpIndex lie below it, and cmTips and the commands after it lie above,
    // although all of them share the Help range. Code that opens topics therefore has to test
    // these two bounds and cannot rely on the range alone.
    cmHelpTopicLast = 101000,
    // Headers and separators of context menus whose caption or visibility the menu refresh
    // sets; never executed.
    cmCtxFirst = 150200,
    // Has the same value as cmCtxFirst, so a switch cannot have a case for both. An item placed
    // before this one would have to take over cmCtxFirst and the lower bound of the ContextOnly
    // row.
    cmCtxObjectHeader = 150200,
    // The numbers from here on are spaced unevenly; code that walks from cmCtxFirst to cmCtxLast
    // meets values that belong to no item.
    cmCtxColorReduction = 150205,
    // This and its neighbours belong to ContextOnly by number alone, so a new header needs no
    // entry in the range table as long as it stays between cmCtxFirst and cmCtxLast.
    cmCtxListHeader = 150210,
    // Separate from cmCtxListHeader, so a menu refresh can treat the two items independently.
    cmCtxListLevels = 150215,
    // Not to be confused with the field commands from cmFieldUpdate, 4900, to
    // cmFieldModifyProperties, 4930, which lie in the Edit range and do get executed.
    cmCtxFieldHeader = 150220,
    // The hyperlink commands themselves are numbered 4540 to 4565 in the Edit range; this number
    // identifies the menu item above them, not an action.
    cmCtxHyperlinkHeader = 150222,
    // Differs by one from cmCtxNoteHeader, so no further item fits between the two.
    cmCtxNoteRefHeader = 150224,
    // Distinct from cmCtxNoteRefHeader, which lets the refresh tell the two note headers apart.
    cmCtxNoteHeader = 150225,
    // Bookmark actions such as cmGoToBookmark, 4530, keep their own numbers in the Edit range.
    cmCtxBookmarks = 150260,
    // Differs from cmInsertSectionBreak, 15670, which is a real command of the Sections range.
    cmCtxSectionBreak = 150310,
    // A separator has an identifier of its own because the refresh finds items by number; without
    // one it could not be hidden together with the items it sets apart.
    cmCtxSectionBreakSeparator = 150311,
    // Paired with the separator below; the commands that clean up this history,
    // cmInsertedPicsRemoveObsolete and cmInsertedPicsRemoveAll, are File commands.
    cmCtxInsertedPics = 150315,
    // Follows its item by five rather than by one, so the separator's number cannot be worked out
    // from the item's.
    cmCtxInsertedPicsSeparator = 150320,
    // A plain separator number; the command cmCustomizeMenus, 635, is unrelated to it by value.
    cmCtxCustomizeSeparator = 150325,
    // The highest context item, and therefore also the value of cmCtxLast.
    cmCtxThesaurusSeparator = 150330,
    // Inclusive. An item added after the thesaurus separator must raise this value and the upper
    // bound of the ContextOnly row in CommandRanges, which repeats 150330 as a literal; otherwise
    // CommandRangeOf returns None for it.
    cmCtxLast = 150330,
    // The button of a toolbar that does not show all its buttons.
    cmMoreButtons = 2000000000,
    // Menu items the menu code generates carry negative tags or tags from here up.
    cmGeneratedTagFirst = 1000000000,
};

// The identifier ranges. Plain commands run through TCommandManager::Execute, parameterised
// ones through TCommandManager::ExecuteWithParam; each range has one handler module.
enum class TCommandRange : uint8_t {
    // Value 0, so a zero-initialised TCommandRange means no range. CommandRangeOf returns it for
    // negative tags, for numbers below 100 and for the gaps, for example 18000 to 89999.
    None,        // no range: accepted, enabled, does nothing
    // Also holds the list markers 1250, 1251, 1300 and 1301. Listed commands end at 1401, which
    // leaves the rest of the range free.
    File,        // 100-2999 file, tools and options
    // Besides listed commands this takes in the generated date and time identifiers 4260 to 4300,
    // so its handler sees numbers that have no entry in AllCommandIds.
    Edit,        // 3000-5999 edit and insert
    // Includes the document bar alignment numbers 6120 to 6125, of which 6120 and 6125 are not in
    // the command list.
    View,        // 6000-8999 view
    // Ends where Font begins: 11999 still belongs here and 12000 does not.
    Paragraph,   // 9000-11999 paragraph, style and list
    // Listed commands run from cmFontFormat, 12000, to cmClearLanguageHistory, 12600.
    Font,        // 12000-14999 font and character
    // The last of the six adjoining ranges that start at 100, apart from the gap at 3000's lower
    // side; above 17999 nothing matches until Window at 90000.
    Sections,    // 15000-17999 pictures, templates, sections, Format Palette
    // Far above the other plain commands, so the document numbers cmActivateDocument1 to
    // cmActivateDocument9, 90105 to 90113, collide with none of them.
    Window,      // 90000-92999 window
    // Mixes ordinary commands with the topic numbers from cmHelpTopicFirst to cmHelpTopicLast.
    Help,        // 100000-102999 help
    // Having a range of its own separates these items from None, which is treated as an accepted
    // command without effect.
    ContextOnly, // 150200-150330 context-menu headers, never executed
    // The parameterised ranges mirror the plain ones at an offset of 200000: File's upper bound
    // 2999 becomes 202999. cmOpenLinkTarget, 202500, is the highest one listed here.
    ParamFile,   // 200000-202999
    // Mirrors Edit, so cmPasteFormat, 203500, corresponds to position 3500 there. The offset is a
    // numbering habit: no function here converts one identifier into the other.
    ParamEdit,   // 203000-205999
    // Mirrors View and so far holds cmSetZoom and cmZoomAtPoint.
    ParamView,   // 206000-208999
    // Mirrors Paragraph: cmApplyStyle, 209050, less 200000 is 9050, inside 9000 to 11999.
    ParamPar,    // 209000-211999
    // Mirrors Font and is the last enumerator, with value 14. Sections, Window and Help have no
    // parameterised counterpart.
    ParamFont,   // 212000-214999
};
// Counts None as well: 14 rows of CommandRanges plus None make 15, one more than the value of
// ParamFont. An array of this size can be indexed directly by the range's value. The number is
// written by hand, so a new enumerator has to raise it too.
inline constexpr int CommandRangeCount = 15;

// One row of the lookup table below. Keeping it a plain aggregate lets the table be a constant
// that CommandRangeOf can read at compile time.
struct TCommandRangeInfo {
    // Lowest identifier of the range, itself included.
    int32_t First;
    // Highest identifier of the range, itself included, so the next row may start at Last + 1.
    int32_t Last;
    // Several rows could name the same range, since the lookup returns this value and not the
    // row's position.
    TCommandRange Range;
};

// Rows must not overlap, because the first match wins and would hide a later one. Their order
// matches the enumerators after None, but the lookup does not depend on it. The bounds are
// literals: a change here has to be repeated in the notes beside the enumerators, and a new range
// needs a row, an enumerator and a higher CommandRangeCount.
inline constexpr TCommandRangeInfo CommandRanges[] = {
    {100, 2999, TCommandRange::File},
    {3000, 5999, TCommandRange::Edit},
    {6000, 8999, TCommandRange::View},
    {9000, 11999, TCommandRange::Paragraph},
    {12000, 14999, TCommandRange::Font},
    {15000, 17999, TCommandRange::Sections},
    {90000, 92999, TCommandRange::Window},
    {100000, 102999, TCommandRange::Help},
    {150200, 150330, TCommandRange::ContextOnly},
    {200000, 202999, TCommandRange::ParamFile},
    {203000, 205999, TCommandRange::ParamEdit},
    {206000, 208999, TCommandRange::ParamView},
    {209000, 211999, TCommandRange::ParamPar},
    {212000, 214999, TCommandRange::ParamFont},
};

// The range an identifier belongs to; TCommandRange::None outside every range.
constexpr TCommandRange CommandRangeOf(int32_t Command) {
    // Checks the rows in turn with both bounds inclusive. For cmStyle, 9300, the File, Edit and
    // View rows fail and the fourth matches, giving Paragraph. 17999 still gives Sections, while
    // 18000 passes through the whole table.
    for (const TCommandRangeInfo& R : CommandRanges)
        if (Command >= R.First && Command <= R.Last) return R.Range;
    // Reached without any error, so a command listed with a number outside the table would compile
    // and then be treated as None. Generated tags from 1000000000 up and cmMoreButtons also end
    // here.
    return TCommandRange::None;
}

// Parameterised commands are the identifiers from 200000 up (below the generated tags).
constexpr bool IsParamCommand(int32_t Command) {
    // Wider than the five parameterised rows: 215000 passes this test although CommandRangeOf
    // gives None for it, so a true result does not promise a handler. The upper bound is exclusive
    // and keeps out generated tags and cmMoreButtons, 2000000000; negative generated tags fail the
    // lower bound. The context items end at 150330 and therefore fail as well.
    return Command >= 200000 && Command < cmGeneratedTagFirst;
}

} // namespace mv
