// Finding a list to continue: the list commands and the list dialog use an equal list of a
// nearby paragraph rather than a new definition, so that numbering continues.
#pragma once

namespace mv {

class TAutoList;
class TDoc;

// The nearest paragraph outside the selection, in the caret's story, before the selection and
// else after it, whose list equals Definition; its list, or null.
TAutoList* FindNearbyEqualList(TDoc& Doc, const TAutoList& Definition);

} // namespace mv
