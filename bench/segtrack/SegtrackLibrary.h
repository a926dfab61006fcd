// The entry points of one build of the segmentation library that the bench
// measures: the build it is linked with, or another build loaded from a
// file, so that two builds run side by side on the same frames.
#ifndef SEGTRACK_BENCH_SEGTRACK_LIBRARY_H
#define SEGTRACK_BENCH_SEGTRACK_LIBRARY_H

#include <string>

#include "qdx/radar_segmentation.h"

class SegtrackLibrary
{
public:
    // The build this program is linked with.
    static SegtrackLibrary linked();
    // A libradar_segtrack.so from path. It shares the process's radar kit
    // (loaded once by its soname) and binds its own symbols first, so its
    // internal calls stay inside it. ok() is false, and error() says why,
    // when the file does not load or lacks one of the functions.
    static SegtrackLibrary load(const std::string& path);

    bool ok() const { return create_ != nullptr; }
    const std::string& error() const { return error_; }
    // "this build" or the path it was loaded from.
    const std::string& name() const { return name_; }
    // Only the linked build's handles may be read for their internals.
    bool is_linked() const { return linked_; }

    qdx_Segmentation_s* create(const qdx_Segmentation_Config_t* config) const { return create_(config); }
    void run(qdx_Segmentation_s* handle, const qdx_Cube_R_s* frame, qdx_Vector_R_s* segments,
             qdx_Matrix_R_s* tracks) const
    {
        run_(handle, frame, segments, tracks);
    }
    void destroy(qdx_Segmentation_s* handle) const { destroy_(handle); }

private:
    using Create = qdx_Segmentation_s* (*)(const qdx_Segmentation_Config_t*);
    using Run = void (*)(qdx_Segmentation_s*, const qdx_Cube_R_s*, qdx_Vector_R_s*, qdx_Matrix_R_s*);
    using Destroy = void (*)(qdx_Segmentation_s*);

    std::string name_, error_;
    bool linked_ = false;
    Create create_ = nullptr;
    Run run_ = nullptr;
    Destroy destroy_ = nullptr;
};

#endif
