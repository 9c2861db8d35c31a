#include "document/DocObjects.h"

namespace mv {

TDocObjectImage::TDocObjectImage(TDocObject* Owner) : Owner(Owner) {}

TDocObject::TDocObject(TDoc* Doc)
    : Doc(Doc), Image(std::make_unique<TDocObjectImage>(this)) {
    // Issued for the base class, so that every record resolves the same way.
    FHandle = TScopedHandle(static_cast<TDocObject*>(this));
}

TDocObject::~TDocObject() = default;

int64_t TDocObject::MemorySize() const {
    return int64_t(sizeof(*this)) + (Image ? Image->MemorySize() : 0);
}

int64_t TDocOLEObject::MemorySize() const {
    return TDocObject::MemorySize() + int64_t(NativeData.size()) + int64_t(ClassName.size()) +
           int64_t(ObjectName.size());
}

TDocObject* ObjectOfHandle(TObjectHandle Handle) {
    return TObjectHandles::Resolve<TDocObject>(Handle);
}

}  // namespace mv
