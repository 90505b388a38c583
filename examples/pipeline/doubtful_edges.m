function doubtful = doubtful_edges(EDGES, NODES, limit, frame_area, pair_limit)
% DOUBTFUL_EDGES  The rows of EDGES (weights in column 3, ids of rows of
%   NODES) heavier than LIMIT over the share of the frame that the larger of
%   their two regions covers: its size over its duration (NODES columns 2, 8
%   and 9), over FRAME_AREA pixels. A histogram averaged over a large region
%   is a close estimate, so what differs between two large regions differs
%   in the scene: a region of a fifth of the frame unites across at most
%   5 * LIMIT, one of half the frame across 2 * LIMIT, a small one across any
%   weight the other rules allow.
%   With PAIR_LIMIT (0: none), also the rows heavier than PAIR_LIMIT over
%   the share of the smaller region: both histograms are close estimates.
area = NODES(:, 2) ./ (NODES(:, 9) - NODES(:, 8) + 1);
larger = max(area(EDGES(:, 1)), area(EDGES(:, 2)));
doubtful = EDGES(:, 3) > limit * frame_area ./ larger;
if nargin > 4 && pair_limit > 0
  smaller = min(area(EDGES(:, 1)), area(EDGES(:, 2)));
  doubtful = doubtful | EDGES(:, 3) > pair_limit * frame_area ./ smaller;
end
end
