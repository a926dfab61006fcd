// Entry points of a build of the segmentation library.
#include "SegtrackLibrary.h"

#include <dlfcn.h>

// Fills a SegtrackLibrary's three function pointers, either with the functions linked into this
// program or with those dlsym finds in the file dlopen loaded; a failed load leaves all three null
// and the reason in error_.
SegtrackLibrary SegtrackLibrary::linked()
{
    SegtrackLibrary l;
    l.name_ = "this build";
    l.linked_ = true;
    l.create_ = &qdx_segmentation_create;
    l.run_ = &qdx_segmentation_run;
    l.destroy_ = &qdx_segmentation_destroy;
    return l;
}

SegtrackLibrary SegtrackLibrary::load(const std::string& path)
{
    SegtrackLibrary l;
    l.name_ = path;
    // Never closed: its handles live until the bench ends.
    void* so = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (so == nullptr)
    {
        const char* why = dlerror();
        l.error_ = why != nullptr ? why : "cannot load " + path;
        return l;
    }
    void* create = dlsym(so, "qdx_segmentation_create");
    void* run = dlsym(so, "qdx_segmentation_run");
    void* destroy = dlsym(so, "qdx_segmentation_destroy");
    if (create == nullptr || run == nullptr || destroy == nullptr)
    {
        l.error_ = path + " lacks qdx_segmentation_create, _run or _destroy";
        return l;
    }
    // Assigned only once all three symbols are found: ok() looks at create_ alone, so it must not
    // be set on a partial library.
    l.run_ = reinterpret_cast<Run>(run);
    l.destroy_ = reinterpret_cast<Destroy>(destroy);
    l.create_ = reinterpret_cast<Create>(create);
    return l;
}
