/* Compiles every public maths header as C and checks that C sees the
 * record layouts the stages are specified with. */
#include <stddef.h>

#include "qdx/angle_capon.h"
#include "qdx/axis.h"
#include "qdx/cube.h"
#include "qdx/dbscan.h"
#include "qdx/error.h"
#include "qdx/export.h"
#include "qdx/fft.h"
#include "qdx/frame.h"
#include "qdx/linalg.h"
#include "qdx/matrix.h"
#include "qdx/memory.h"
#include "qdx/oscfar.h"
#include "qdx/presence_sensing.h"
#include "qdx/range_angle_image.h"
#include "qdx/range_doppler_map.h"
#include "qdx/range_spectrum.h"
#include "qdx/test_hooks.h"
#include "qdx/types.h"
#include "qdx/vector.h"

/* Fixes the binary layout of the configuration records at compile time, so a changed size or
   offset stops the build instead of failing in a test run. The single function gives the file a
   symbol that other code can call. */
_Static_assert(sizeof(qdx_PPFFT_Config_t) == 32, "FFT stage record");
_Static_assert(sizeof(qdx_RDM_Config_t) == 72, "range-Doppler record");
_Static_assert(sizeof(qdx_RAI_Config_t) == 100, "range-angle record");
/* In a record of 100 bytes this leaves four bytes from the field's start to the end, so it also
   catches reordering that keeps the total size. */
_Static_assert(offsetof(qdx_RAI_Config_t, doppler_guard_bins) == 96, "range-angle record");
_Static_assert(sizeof(qdx_OSCFAR_Config_t) == 16, "OS-CFAR record");
_Static_assert(sizeof(qdx_DBSCAN_Config_t) == 12, "DBSCAN record");
_Static_assert(sizeof(qdx_AngleCapon_Config_t) == 24, "Capon record");
_Static_assert(sizeof(qdx_Complex_t) == 2 * sizeof(float), "complex element");

int qdx_headers_compile_as_c(void);
int qdx_headers_compile_as_c(void)
{
    /* Taking the size needs the complete struct definition, not just a forward declaration. */
    return (int)sizeof(qdx_Cube_C_s);
}
