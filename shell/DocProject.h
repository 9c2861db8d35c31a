// Document projects: a file that names a set of documents and the active one. Opening a
// project closes the open documents and opens its own; while one is open the main window's
// caption names it and it is written back when all documents are saved, when it is closed and
// when the program ends. The file's text is shell/DocProjectFile.h's.
#pragma once

#include <memory>
#include <string>

namespace mv {

class TDocDispatcher;

// The filter of the project dialogs.
constexpr const char* DocProjectFilter = "Mervolin Document Project (*.mvdp)|*.mvdp";

class TDocProject {
public:
    // The full path of the project file.
    std::string FileName;
    // Reads the whole file into Text (Retry and Cancel offered on failure); on success the
    // project takes FileName.
    bool LoadFromFile(const std::string& FileName, std::string& Text);
    // Writes the open documents as a project to FileName, through a safe save (a temporary
    // file renamed over the old one); a file whose content would not change is not touched.
    bool SaveToFile(const std::string& FileName);
};

// The open project (null: none).
TDocProject* CurrentDocProject();
void SetCurrentDocProject(std::unique_ptr<TDocProject> Project);

// The text a project of the open documents holds now (new documents and restored safe copies
// whose file is gone left out, the active document marked).
std::string CurrentDocProjectText(TDocDispatcher& List);

// Opens the project file FileName in place of the open documents (TDocDispatcher::OpenFile
// calls it for ".mvdp" files); false when nothing was opened.
bool OpenDocProject(TDocDispatcher& List, const std::string& FileName);

// The project commands: save the open documents and the project (false when a save failed);
// close the project and its documents after each window agreed (false when one refused or
// the project could not be written).
bool SaveCurrentDocProject();
bool CloseCurrentDocProject();

} // namespace mv
