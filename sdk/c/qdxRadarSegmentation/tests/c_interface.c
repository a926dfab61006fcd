/* The public header as a C translation unit: every record and function is
 * usable from C, and one frame goes through the pipeline. */
#include <stdio.h>

#include "qdx/cube.h"
#include "qdx/error.h"
#include "qdx/matrix.h"
#include "qdx/radar_segmentation.h"
#include "qdx/vector.h"

/* Calls the library from plain C and turns what it finds into an exit status. Device types outside
   the enumeration have to be refused first; then the defaults of a real type size one
   segmentation, a frame and two outputs, which go through a single run and are destroyed. A stage
   that fails prints to stderr and returns 1, so "ok" and 0 mean that the whole sequence passed. */
int main(void)
{
    qdx_Device_Config_t device;
    qdx_Segmentation_Config_t config;
    qdx_Segmentation_s* seg;
    qdx_Cube_R_s* frame;
    qdx_Vector_R_s* segments;
    qdx_Matrix_R_s* tracks;
    uint32_t code;

    /* C lets any int through the enumeration type. */
    {
        const int outside[] = {0, 5, 7, 8, 0x100, -1};
        size_t i;
        for (i = 0; i < sizeof outside / sizeof outside[0]; ++i)
        {
            /* Set to NULL anew for each value, because config starts uninitialised and the check
               below relies on a refused type leaving NULL in place. */
            config.segments_degrees = NULL;
            qdx_segmentation_config_get_defaults((qdx_Device_Type_t)outside[i], &device, &config);
            code = qdx_error_get_and_clear();
            if (code != QDX_ERROR_DOMAIN || config.segments_degrees != NULL)
            {
                fprintf(stderr, "device type %d: 0x%x\n", outside[i], (unsigned)code);
                return 1;
            }
        }
    }
    qdx_segmentation_config_get_defaults(QDX_DEVICE_TYPE_ZR4310, &device, &config);
    if (qdx_error_get() != QDX_ERROR_NONE || config.segments_degrees == NULL)
    {
        fprintf(stderr, "defaults failed: 0x%x\n", (unsigned)qdx_error_get());
        return 1;
    }
    seg = qdx_segmentation_create(&config);
    frame = qdx_cube_create_r(config.num_chirps_per_frame, config.num_samples_per_chirp, 2);
    segments = qdx_vec_create_r(config.segments_degrees->len);
    tracks = qdx_mat_create_r(config.max_num_tracks, 4);
    if (seg == NULL || frame == NULL || segments == NULL || tracks == NULL)
    {
        fprintf(stderr, "create failed: 0x%x\n", (unsigned)qdx_error_get());
        return 1;
    }
    qdx_segmentation_run(seg, frame, segments, tracks);
    /* Read before the destroy calls, so that the code reported below is the one the run left. */
    code = qdx_error_get();
    qdx_segmentation_destroy(seg);
    qdx_cube_destroy_r(frame);
    qdx_vec_destroy_r(segments);
    qdx_mat_destroy_r(tracks);
    /* The vector that came with the defaults is the caller's to release. */
    qdx_vec_destroy_r(config.segments_degrees);
    if (code != QDX_ERROR_NONE)
    {
        fprintf(stderr, "run failed: 0x%x\n", (unsigned)code);
        return 1;
    }
    puts("ok");
    return 0;
}
