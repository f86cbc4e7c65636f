// The elastic trial update alone: the system adds the elastic increment
// of G and K to the stress before run() is called, and every point has
// its deviatoric strain rate. run() only reports the rate of the first
// point now and then.
function MatUser() {
  this.num_history = 0;
  this.mat_name = "Trial update";
  this.elastic_update = 1;
  this.calls = 0;
}
MatUser.prototype.init = function (elem, ip) {};
MatUser.prototype.run = function (elem, ip, dt) {
  if (elem !== 0 || ip !== 0) return;
  this.calls++;
  if (this.calls % 20 === 0) print("rate", get_data(this, ArrayType.strain_rate));
};
