// Candidate lists of the *CONTACT points, rebuilt by the main thread when the
// search margin is used up or the contact faces changed.
//
// Every contact face gets a search box (its corners' box enlarged by twice
// the margin and 15 % of its largest extent); the boxes are sorted into a
// uniform grid of cells over the box of the contact nodes (ip_csup_ptr /
// ip_csup_list, each cell's faces in descending face order); every contact
// point of an active face then tests the faces of its own cell and keeps, up
// to max_contact_candidates of them, those that face it and lie within twice
// the margin plus the curvature and penetration allowances. Candidate m of
// point p is entry (m - 1) * n_contact_points + p of ip_csup_gpu_coll.
//
// A node box without extent along an axis (all contact nodes in one plane
// normal to it) has that extent floored at 1e-3 of the largest one; with no
// qualifying node, or all of them at one point, the grid is one empty cell.
#pragma once

#include <cstdint>

// The grid of the last build: cells per axis and the node box.
struct ContactFaceGrid {
  int32_t dims[3] = {1, 1, 1};
  double box_min[3] = {0.0, 0.0, 0.0};
  double box_max[3] = {0.0, 0.0, 0.0};
};

// Search boxes of the contact faces on the exterior (ip_csup_bound); returns
// through extents the largest x, y and z extent of those faces.
void contact_face_bounds(double margin2, double extents[3]);
// Box of the contact nodes that are not free, slightly enlarged; false when
// it has no extent at all (no such node, or all at one point).
bool contact_node_box(ContactFaceGrid& grid);
// Fills ip_csup_ptr and ip_csup_list for the grid's node box, adapts the
// cell ratio (integer word 13 of the first definition); extents in: largest
// face extents, out: the cell size floor used.
void build_contact_face_grid(ContactFaceGrid& grid, double extents[3]);
// Fills the candidate lists from the grid; returns the longest list.
int32_t find_contact_candidates(const ContactFaceGrid& grid, double margin2);
// The four steps with twice contact_search_margin; returns the longest list.
void search_contact_candidates(int32_t& max_found);

// At time 0: the contact points that start inside an opposed body deeper
// than a contact can catch (margin2: twice the search margin), into
// initial_contact_penetrations for the report. Called by the candidate
// search, and by the device contact update, whose device search has no
// such report.
void find_initial_penetrations(double margin2);
