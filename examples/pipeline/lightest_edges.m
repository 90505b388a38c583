function offered = lightest_edges(EDGES, count)
% LIGHTEST_EDGES  The rows of EDGES (weights in column 3, ids 1 to COUNT)
%   that are the lightest edge of one of their two regions, in their order.
%   A merging walk over them lets a region join little more than its
%   closest neighbour, on a weight that is still current, where a walk over
%   all edges lets a grown region join others on the weights of its former
%   parts. (Offering only the edges that are the lightest of both their
%   regions stalls: such a pair often fails the size test while others pass.)
a = EDGES(:, 1);
b = EDGES(:, 2);
w = EDGES(:, 3);
lightest = accumarray([a; b], [w; w], [count 1], @min, Inf);
offered = EDGES(w == lightest(a) | w == lightest(b), :);
end
