// A model of bare nodes for the nodal phases: every nodal segment sized,
// one constraint level on which every node stands for itself, and helpers
// to tie a node to masters on a second level.
#pragma once

#include <array>
#include <vector>

#include "database/model_fixture.h"
#include "database/segment_room.h"
#include "state/energy_terms.h"
#include "state/nodal_state.h"
#include "numerics/topology/node_constraints.h"
#include "state/step_state.h"

// Builds a model of loose nodes in the shared database and keeps its constraint tables in step
// with the ties a test asks for. build_nodes sizes the segments and puts each node on level 1; tie
// then moves a node to level 2, and both rewrite the tables through write_constraints. The lists
// levels_ and tied_ are the source from which the tables are made. build_nodes must therefore come
// first. Node numbers count from 1 and directions from 0 throughout.
class NodeModelTest : public ModelTest {
 protected:
  // The level count, step lengths, energies and body forces are globals outside the database, so
  // they are reset by hand before the base class takes down the rest.
  void TearDown() override {
    constraint_level_count = 0;
    step_clock.step = step_clock.previous_step = 1e-20;
    energy_terms.external_work = energy_terms.damping_energy = 0.0;
    node_body_force.clear();
    ModelTest::TearDown();
  }

  // n free nodes at the given positions (three values each) with masses.
  void build_nodes(const std::vector<double>& coords, const std::vector<double>& masses) {
    // The number of masses sets the node count; coords must hold three values for each of them,
    // which is not checked.
    const int32_t n = static_cast<int32_t>(masses.size());
    n_nodes = n;
    put_r("ip_node_coord", coords);
    put_r("ip_node_mass", masses);
    for (const char* name : {"ip_node_velo", "ip_node_acc", "ip_node_force", "ip_node_eforce",
                             "ip_node_disp", "ip_node_old_coord", "ip_node_dforce"})
      db_resize_by(name, 1, 3 * int64_t{n}, "r");
    for (const char* name : {"ip_node_addmass", "ip_node_addstat", "ip_node_vabs"})
      db_resize_by(name, 1, n, "r");
    for (const char* name : {"ip_node_free", "ip_node_bc", "ip_node_rigid", "ip_node_geofree",
                             "ip_node_type2", "ip_merge_n2f", "ip_symm_plane_node"})
      db_resize_by(name, 1, n, "i");
    db_resize_by("ip_node_predir", 1, 3 * int64_t{n}, "i");
    db_resize_by("ip_scratch_2", 1, 6 * int64_t{n}, "r");
    levels_ = {{}, {}};
    for (int32_t k = 1; k <= n; ++k) levels_[0].push_back(k);
    // One slot more than there are nodes, so that node numbers index it directly; slot 0 stays
    // unused.
    tied_.assign(n + 1, {});
    write_constraints();
  }

  // Moves the node to level 2 as a tied node with these masters and weights
  // (the same weight for force and mass).
  void tie(int32_t node, const std::vector<std::pair<int32_t, double>>& masters) {
    // Tying the same node twice would replace its masters but list it twice on level 2, so call
    // this once per node. The weights are taken as given, with no check that they sum to 1.
    std::erase(levels_[0], node);
    levels_[1].push_back(node);
    tied_[node] = masters;
    write_constraints();
  }

  double& x(int32_t node, int d) { return ra[ip_node_coord + 3 * (node - 1) + d]; }
  double& v(int32_t node, int d) { return ra[ip_node_velo + 3 * (node - 1) + d]; }
  double& a(int32_t node, int d) { return ra[ip_node_acc + 3 * (node - 1) + d]; }
  double& f(int32_t node, int d) { return ra[ip_node_force + 3 * (node - 1) + d]; }
  double& fe(int32_t node, int d) { return ra[ip_node_eforce + 3 * (node - 1) + d]; }
  int32_t& bc(int32_t node) { return ia[ip_node_bc + node - 1]; }

 private:
  // Level 1: the interpolated nodes (each its own list); level 2: the tied
  // nodes with their master lists.
  void write_constraints() {
    const int32_t n = n_nodes;
    std::vector<int32_t> icon1, icon2, jcon1(2 * n + 1, 1), jcon2, free_list, tied_list;
    std::vector<double> rcon2, scon2;
    // Each node is its own single entry with weight 1, so interpolation returns the node itself.
    for (int32_t k = 1; k <= n; ++k) {
      icon1.push_back(k);
      icon2.push_back(k);
      rcon2.push_back(1.0);
    }
    icon1.push_back(n + 1);
    int32_t entry = 1;
    for (int32_t k = 1; k <= n; ++k) {
      // Each node has a start and an end in jcon1, the end being one past its last master. With
      // three nodes and node 3 tied to 1 and 2, jcon1 is 1 1 1 1 1 3 3; an untied node has start
      // equal to end.
      jcon1[2 * (k - 1)] = entry;
      for (const auto& [master, w] : tied_[k]) {
        jcon2.push_back(master);
        // Three weights are stored per master, here all the same.
        scon2.insert(scon2.end(), {w, w, w});
        ++entry;
      }
      jcon1[2 * k - 1] = entry;
    }
    jcon1[2 * n] = entry;
    const int32_t free_count = static_cast<int32_t>(levels_[0].size());
    const int32_t tied_count = static_cast<int32_t>(levels_[1].size());
    fill_i("ip_icon1", icon1);
    fill_i("ip_icon2", icon2);
    fill_r("ip_rcon2", rcon2);
    fill_i("ip_jcon1", jcon1);
    fill_i("ip_jcon2", jcon2);
    fill_r("ip_scon2", scon2);
    fill_i("ip_jcon_free", levels_[0]);
    // Level k covers the list from pointer k up to, but not including, pointer k + 1. With node 3
    // of three tied, these are 1 3 3 and the tied ones below 1 1 2: level 2 has no free nodes and
    // level 1 no tied ones.
    fill_i("ip_jcon_ptr_free", {1, free_count + 1, free_count + 1});
    fill_i("ip_jcon_node", levels_[1]);
    fill_i("ip_jcon_ptr_node", {1, 1, tied_count + 1});
    constraint_level_count = 2;
  }
  // Writes the values at the segment's start, growing it when short.
  static void fill_i(const char* name, const std::vector<int32_t>& values) {
    const int64_t room = db_segment_room(name, db_kind_i);
    // The segment only grows. After a shorter list, old values remain behind the new ones, so the
    // pointers written above decide how far to read.
    if (room < static_cast<int64_t>(values.size())) db_resize_by(name, 1, values.size() - room, "i");
    // The start is read through its pointer after the resize, so a segment that moved while
    // growing is still written in the right place.
    for (size_t k = 0; k < values.size(); ++k) ia[*db_start_i(name) + k] = values[k];
  }
  static void fill_r(const char* name, const std::vector<double>& values) {
    const int64_t room = db_segment_room(name, db_kind_r);
    if (room < static_cast<int64_t>(values.size())) db_resize_by(name, 1, values.size() - room, "r");
    for (size_t k = 0; k < values.size(); ++k) ra[*db_start_r(name) + k] = values[k];
  }
  // A name that is not listed falls through to ip_jcon_ptr_node, so a new integer table needs its
  // own line here or it would overwrite that one.
  static int64_t* db_start_i(std::string_view name) {
    if (name == "ip_icon1") return &ip_icon1;
    if (name == "ip_icon2") return &ip_icon2;
    if (name == "ip_jcon1") return &ip_jcon1;
    if (name == "ip_jcon2") return &ip_jcon2;
    if (name == "ip_jcon_free") return &ip_jcon_free;
    if (name == "ip_jcon_ptr_free") return &ip_jcon_ptr_free;
    if (name == "ip_jcon_node") return &ip_jcon_node;
    return &ip_jcon_ptr_node;
  }
  static int64_t* db_start_r(std::string_view name) {
    return name == "ip_rcon2" ? &ip_rcon2 : &ip_scon2;
  }
  // Index 0 is level 1 with the free nodes, index 1 is level 2 with the tied ones.
  std::vector<std::vector<int32_t>> levels_;
  std::vector<std::vector<std::pair<int32_t, double>>> tied_;
};
