// The fixed prelude that follows the user's script of *MAT_USER_JS: the
// entry functions the solver calls (mat_user_create, mat_user_init,
// mat_user_run and the getters), the array types, the per-point record
// MatInfo and the helpers a script may use (get_data, set_data, the von
// Mises return, curves, damage, print). The user's script supplies the
// constructor MatUser.
#pragma once

// Supplies the JavaScript that applies a user's MatUser object to a whole element group.
// mat_user_create makes the one global obj on which the other mat_user_ functions rely, so it has
// to run first. Set-up, run and bice all pass through mat_user_loops, which reads the 100
// parameters once per call, then visits the points element by element and moves obj.matinfo along
// before each callback. get_data finds the current point through that record. Functions with a
// leading underscore are not defined in the text and must be provided by the host.
inline constexpr const char* script_material_prelude = R"JS(
var ArrayType = {fail: 0, strain: 1, dstrain: 2, stress: 3, F: 4, U: 5, history: 6, cmat: 7, strain_rate: 8};
function MatInfo(num_elem, num_ip, elem_id, ip_id, dt) {
  this.num_elem = num_elem; this.num_ip = num_ip; this.elem_id = elem_id; this.ip_id = ip_id;
  this.offset_ip = elem_id * num_ip + ip_id; this.dt = dt;
  this.update = function (elem_id, ip_id) {
    this.elem_id = elem_id; this.ip_id = ip_id; this.offset_ip = elem_id * this.num_ip + ip_id;
  };
}
function VonMises1(sig_eff, deps, y) { this.sig_eff = sig_eff; this.deps = deps; this.yield = y; }
function VonMises2(depsp, fac) { this.depsp = depsp; this.fac = fac; }
var obj;
function mat_user_create() { obj = new MatUser(); }
function mat_user_loops(num_elem, num_ip, dt, call) {
  obj.cmat = get_cmat();
  obj.matinfo = new MatInfo(num_elem, num_ip, 0, 0, dt);
  for (var elem = 0; elem < num_elem; elem++) {
    for (var ip = 0; ip < num_ip; ip++) {
      obj.matinfo.elem_id = elem; obj.matinfo.ip_id = ip; obj.matinfo.offset_ip = elem * num_ip + ip;
      call(elem, ip);
    }
  }
}
function mat_user_init(num_elem, num_ip, dt) {
  mat_user_loops(num_elem, num_ip, 0.0, function (elem, ip) { obj.init(elem, ip); });
}
function mat_user_run(num_elem, num_ip, dt) {
  mat_user_loops(num_elem, num_ip, dt, function (elem, ip) { obj.run(elem, ip, dt); });
}
function mat_user_bice(num_elem, num_ip, dt) {
  mat_user_loops(num_elem, num_ip, dt, function (elem, ip) { obj.bice(elem, ip, dt); });
}
function mat_user_get_num_hist() { return obj.num_history; }
function mat_user_get_material_name() { return obj.mat_name; }
function mat_user_get_history_name(id) {
  var name = obj.history_names === undefined ? undefined : obj.history_names[id];
  return name === undefined ? "" : name;
}
function mat_user_get_elastic_update() { return obj.elastic_update; }
function get_cmat() {
  var c = new Array(100);
  for (var i = 0; i < 100; i++) c[i] = _get_array_value(ArrayType.cmat, i);
  return c;
}
function array_entry_size(obj, type) {
  switch (type) {
    case ArrayType.strain: case ArrayType.dstrain: case ArrayType.stress: case ArrayType.U: return 6;
    case ArrayType.F: return 9;
    case ArrayType.cmat: return 100;
    case ArrayType.history: return obj.num_history;
    default: return 1;
  }
}
function get_data(obj, type, length) {
  var size = array_entry_size(obj, type);
  if (length === undefined) length = size;
  var m = obj.matinfo;
  if (type === ArrayType.fail) return _get_array_value(type, m.elem_id);
  if (type === ArrayType.strain_rate) return _get_array_value(type, m.offset_ip * size);
  var offset = type === ArrayType.cmat ? 0 : m.offset_ip * size;
  var a = new Array(length);
  for (var i = 0; i < length; i++) a[i] = _get_array_value(type, offset + i);
  return a;
}
function set_data(obj, type, arr) {
  var size = type === ArrayType.strain_rate ? 0 : array_entry_size(obj, type);
  var m = obj.matinfo;
  var offset = type === ArrayType.cmat ? 0 : m.offset_ip * size;
  if (type === ArrayType.fail) return _set_array_value_int(type, m.elem_id, arr);
  if (size === 6) return _set_array_values_double(type, offset, arr[0], arr[1], arr[2], arr[3], arr[4], arr[5]);
  if (size === 9)
    return _set_array_values_double(type, offset, arr[0], arr[1], arr[2], arr[3], arr[4], arr[5], arr[6], arr[7], arr[8]);
  return _set_array_value_double(type, offset, arr);
}
function effective_stress(s) {
  return Math.sqrt(1.5 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) + 3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}
function von_mises_1(shear, sigy0, stress) {
  var sig_eff = effective_stress(stress), deps = 0, y = 0;
  if (sig_eff > 1.00001 * sigy0) { deps = (sig_eff - sigy0) / shear / 3.0; y = 1; }
  return new VonMises1(sig_eff, deps, y);
}
function von_mises_2(shear, sigy0, sigy1, sig_eff, deps) {
  var dsig = sig_eff - sigy0;
  var denom = Math.max(sigy1 - sigy0 + dsig, 0.5 * dsig);
  var xi = dsig / denom;
  var fac = (sig_eff - xi * dsig) / sig_eff;
  return new VonMises2(xi * deps, fac);
}
function curve_u2i(id_user, key) { return _curve_u2i(id_user, key); }
function load_curve(id, x) { return _load_curve(id, x); }
function mat_damage(damage_type, erode_flag, damage_func, damage_params, dmg, dmg2, stress, strain, sig_eff,
                    pressure, epsp, depsp, rate, temp, dt) {
  return _damage(damage_type, erode_flag, damage_func, damage_params, dmg, dmg2,
                 stress[0], stress[1], stress[2], stress[3], stress[4], stress[5],
                 strain[0], strain[1], strain[2], strain[3], strain[4], strain[5],
                 sig_eff, pressure, epsp, depsp, rate, temp, dt);
}
function print() { return _print.apply(null, arguments); }
)JS";
