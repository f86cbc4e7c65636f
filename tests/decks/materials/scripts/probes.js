// Probes of the script interface: the history count comes as the text
// "4.7" (4 values), the elastic update as true (off), five names are
// declared (the fifth lies past the count). The set-up prints parameter 43
// (index 42 of cmat) and what some faulty calls raise; the update keeps
// the stress at zero.
function MatUser() {
  this.num_history = "4.7";
  this.mat_name = "Probes";
  this.history_names = ["First value", "", "Third value", "Fourth value", "Fifth value"];
  this.elastic_update = true;
  this.reported = false;
}
function raised(f) {
  try { f(); return "nothing"; } catch (e) { return String(e); }
}
MatUser.prototype.init = function (elem, ip) {
  if (elem !== 0 || ip !== 0) return;
  print("cmat 42:", _get_array_value(ArrayType.cmat, 42));
  print("cmat 100:", raised(function () { _get_array_value(ArrayType.cmat, 100); }));
  print("strain at set-up:", raised(function () { _get_array_value(ArrayType.strain, 0); }));
};
MatUser.prototype.run = function (elem, ip, dt) {
  if (this.reported || elem !== 0 || ip !== 0) return;
  this.reported = true;
  print("double into fail:", raised(function () { _set_array_value_double(ArrayType.fail, 0, 5.0); }),
        "fail is", _get_array_value(ArrayType.fail, 0));
  print("strain_rate:", raised(function () { get_data(obj, ArrayType.strain_rate); }));
  print("stress past the group:", raised(function () { _get_array_value(ArrayType.stress, 6 * 8); }));
  print("history past the count:", raised(function () { _set_array_value_double(ArrayType.history, 4 * 8, 1.0); }));
};
