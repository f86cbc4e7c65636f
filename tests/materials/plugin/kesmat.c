/* A material library plug-in for the tests. It knows one material, "TEST
 * STEEL" (an elastic steel in SI units); "OVERLONG" answers with a text
 * length beyond the buffer; any other name is "Material not found" (4).
 * Built with KESMAT_PARTIAL it lacks "matlib_get_unit_system". The probes
 * tell the tests what the plug-in received. */
#include <stdio.h>
#include <string.h>

static int initialized = 0;
static unsigned char last_name[260];
static int last_id = 0, last_block = 0;

void matlib_initialize(int* status) {
  ++initialized;
  *status = 0;
}

void matlib_uninitialize(int* status) {
  --initialized;
  *status = 0;
}

#ifndef KESMAT_PARTIAL
void matlib_get_unit_system(int* status) { *status = 0; }
#endif

void matlib_command(char* name, int id, int* id_block, int* size, char* text, int* flag,
                    int* unit, int* status) {
  memcpy(last_name, name, sizeof last_name);
  last_id = id;
  last_block = *id_block;
  *flag = 0;
  if (strcmp(name, "TEST STEEL") == 0) {
    const int n = snprintf(text, (size_t)*size, "*MAT_ELASTIC\n%d, 7850.0, 2.1e11, 0.3\n", id);
    *size = n;
    *unit = 1;
    *status = 0;
  } else if (strcmp(name, "OVERLONG") == 0) {
    *size = *size + 1;
    *status = 0;
  } else {
    *size = 0;
    *status = 4;
  }
}

/* For the tests: the 260 bytes of the last name, its material ID and ID
 * block start, and whether the plug-in is initialised. */
int probe_last_command(unsigned char* name, int* block) {
  memcpy(name, last_name, sizeof last_name);
  *block = last_block;
  return last_id;
}
int probe_initialized(void) { return initialized; }
