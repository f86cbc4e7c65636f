$ Included from ../main.k: a bare name resolves in this folder (sub/).
*NODE
2, 0.0, 0.0, 1.0
*INCLUDE
inner.k
*END
*NODE
$ never read: *END above ends this file
3, 0.0, 0.0, 2.0
