function offered = lightest_edges(EDGES, count, chosen)
% LIGHTEST_EDGES  The rows of EDGES (weights in column 3, ids 1 to COUNT)
%   that are the lightest edge of one of their two regions, in their order;
%   with CHOSEN (COUNT x 1 logical), of one of the regions it marks.
%   A merging walk over them lets a region join little more than its
%   closest neighbour, on a weight that is still current, where a walk over
%   all edges lets a grown region join others on the weights of its former
%   parts. (Offering only the edges that are the lightest of both their
%   regions stalls: such a pair often fails the size test while others pass.)
a = EDGES(:, 1);
b = EDGES(:, 2);
w = EDGES(:, 3);
if nargin < 3
  chosen = true(count, 1);
end
ca = chosen(a);
cb = chosen(b);
lightest = accumarray([a(ca); b(cb)], [w(ca); w(cb)], [count 1], @min, Inf);
offered = EDGES((ca & w == lightest(a)) | (cb & w == lightest(b)), :);
end
