// The small-strain elastic law of the built-in elastic material, as a
// script: the same operations in the same order.
function MatUser() {
  this.num_history = 1;
  this.mat_name = "Elastic script";
  this.history_names = ["Volumetric strain"];
  this.elastic_update = 0;
}
MatUser.prototype.init = function (elem, ip) {};
MatUser.prototype.run = function (elem, ip, dt) {
  var eps = get_data(this, ArrayType.strain);
  var g = this.cmat[42], k = this.cmat[43];
  var ev_total = eps[0] + eps[1] + eps[2];
  var e = [eps[0] - ev_total / 3.0, eps[1] - ev_total / 3.0, eps[2] - ev_total / 3.0,
           0.5 * eps[3], 0.5 * eps[4], 0.5 * eps[5]];
  var p = -k * (ev_total - 0.0);
  var two_g = 2.0 * g;
  var s = new Array(6);
  for (var i = 0; i < 6; i++) s[i] = two_g * e[i];
  s[0] -= p;
  s[1] -= p;
  s[2] -= p;
  set_data(this, ArrayType.stress, s);
  set_data(this, ArrayType.history, [ev_total]);
};
// a last line comment without a line break