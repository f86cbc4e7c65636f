/* A user-material library as a plug-in author writes it: it declares the
   solver's element queries and finds them in the program that loads it. */
#include <stdint.h>

void ELEMENT_NODES(const int32_t* element, const int32_t* family, int32_t* nodes);
int32_t ELEMENT_I2U(const int32_t* element, const int32_t* family);
void ELEMENT_NEIGHBOR_LIST(const int32_t* element, const int32_t* family, int32_t* neighbours,
                           int32_t* count);
void IP_COORD(const int32_t* element, const int32_t* family, const int32_t* point, double* xyz);
double ELEMENT_VOLUME(const int32_t* element, const int32_t* family);
double ELEMENT_INIVOL(const int32_t* element, const int32_t* family);
double IP_VOLUME(const int32_t* element, const int32_t* family, const int32_t* point);
double IP_INITIAL_VOLUME(const int32_t* element, const int32_t* family, const int32_t* point);

/* What the plug-in learns of element `element` of family `family` with
   `points` integration points. */
struct ElementAnswers {
  int32_t nodes[64];
  int32_t user_id;
  int32_t neighbour_count;
  int32_t neighbours[2000];
  double ip_xyz[64][3];
  double volume, initial_volume;     /* ELEMENT_VOLUME, ELEMENT_INIVOL */
  double ip_volume, ip_initial_volume; /* sums of IP_VOLUME, IP_INITIAL_VOLUME */
};

void query_element(int32_t element, int32_t family, int32_t points, struct ElementAnswers* a) {
  ELEMENT_NODES(&element, &family, a->nodes);
  a->user_id = ELEMENT_I2U(&element, &family);
  ELEMENT_NEIGHBOR_LIST(&element, &family, a->neighbours, &a->neighbour_count);
  a->volume = ELEMENT_VOLUME(&element, &family);
  a->initial_volume = ELEMENT_INIVOL(&element, &family);
  a->ip_volume = 0.0;
  a->ip_initial_volume = 0.0;
  for (int32_t ip = 1; ip <= points; ++ip) {
    IP_COORD(&element, &family, &ip, a->ip_xyz[ip - 1]);
    a->ip_volume += IP_VOLUME(&element, &family, &ip);
    a->ip_initial_volume += IP_INITIAL_VOLUME(&element, &family, &ip);
  }
}
